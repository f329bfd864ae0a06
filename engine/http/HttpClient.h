#pragma once

#include "engine/http/DecodePool.h"
#include "engine/http/HttpRequest.h"
#include "engine/loop/FramePlatform.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace norvash {

// The engine's HTTP client: GETs over libcurl's multi interface, polled once per frame as a
// frame service, with no threads of its own beyond the small pool that decodes pictures and
// sounds. Only http and https are allowed, redirects included.
//
// At most maxInFlight transfers run at once, and at most maxPerHost to one host; the rest wait
// in request order. libcurl never sees more transfers to a host than it may open connections
// to it: letting it queue handles behind its own connection limit makes it an order of
// magnitude slower, so the queue is ours.
//
// Transfers advance at the start of every frame, and again during the frame's idle time: after
// drawing, until shortly before the frame loop would sleep to its target rate, the client
// waits on its sockets instead and completes what arrives. So many small downloads are not
// held to a few per frame, and frames are never made longer.
//
// In the frame loop's fixed-step mode the poll waits until every started transfer and decode
// has finished, so a request made in one frame completes in the next one on every machine.
class HttpClient : public FrameService {
public:
    // The one client, made on first use and registered with the frame loop.
    static HttpClient& Instance();

    HttpClient();
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The raw bytes of the response.
    HttpRequest Get(std::string url);
    // The response decoded as a PNG or JPEG picture when its code is 200.
    HttpRequest GetTexture(std::string url);
    // The response decoded as Ogg Vorbis or MP3 by the URL's ending when its code is 200.
    HttpRequest GetAudio(std::string url);
    // The response handed to a decoder on a decode worker.
    HttpRequest GetDecoded(std::string url, HttpRequest::Decoder decoder);

    void SetLimits(int maxInFlight, int maxPerHost);
    // Transfers queued, running or decoding.
    size_t Pending() const;

    // Advances the transfers, starts queued ones and completes finished ones.
    void Poll();
    // Polls until nothing is pending or the seconds have passed; true when nothing is pending.
    bool Settle(double seconds);

    void OnFrameStart() override;
    void OnFrameEnd() override;

private:
    struct Transfer;
    void StartQueued();
    void CollectFinished();
    void Complete(const std::shared_ptr<HttpRequest::State>& state);
    void* TakeEasyHandle();

    void* multi_ = nullptr;
    std::deque<std::shared_ptr<HttpRequest::State>> queue_;
    std::vector<std::unique_ptr<Transfer>> active_;
    std::vector<void*> idleHandles_;
    std::map<std::string, int, std::less<>> activePerOrigin_;
    size_t decoding_ = 0;
    double frameStart_ = 0;
    int maxInFlight_ = 16;
    int maxPerHost_ = 8;
    DecodePool pool_;
};

} // namespace norvash
