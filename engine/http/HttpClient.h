#pragma once

#include "engine/http/DecodePool.h"
#include "engine/http/HttpRequest.h"
#include "engine/loop/FramePlatform.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct pollfd;

namespace norvash {

struct CurlApi;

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
// libcurl is driven through its socket interface: it names the sockets to watch and when its
// own timeouts are due, the client polls exactly those and tells libcurl which are ready. Only
// the transfers with something to do cost time, and a transfer that waits for a free
// connection is started by libcurl's timer instead of waiting out a poll.
//
// libcurl is opened at run time (CurlLibrary), not linked: on a thread of its own after the
// first frame, or at the first request if that comes sooner. Requests made while it loads wait
// in request order and start once it is ready; in fixed-step mode the first poll waits for it.
// When it cannot be loaded every request fails with the reason (code 0, as a server that
// cannot be reached), one error line says why, and the client goes on.
//
// In the frame loop's fixed-step mode the poll waits until every started transfer and decode
// has finished, so a request made in one frame completes in the next one on every machine.
class HttpClient : public FrameService {
public:
    // The one client, made on first use and registered with the frame loop.
    static HttpClient& Instance();
    // Waits for a load of libcurl under way on its own thread to end. The client calls it
    // before it exits: the TLS library that libcurl's start-up initialises frees its locks in
    // a handler of the process's exit, and a load still running then would use them freed.
    void WaitForLibrary();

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
    // As GetDecoded, with the decoder made on the frame thread when the response arrives.
    HttpRequest GetDecodedOnArrival(std::string url, HttpRequest::DecoderMaker makeDecoder);

    void SetLimits(int maxInFlight, int maxPerHost);
    // Bytes of a response body received, or decompressed, past which its transfer fails; for
    // transfers started after the call. The default is the build setting NORVASH_HTTP_MAX_BODY.
    void SetBodyLimit(size_t bytes) { bodyLimit_ = bytes; }
    size_t BodyLimit() const { return bodyLimit_; }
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
    struct Callbacks;
    // A pipe that ends the wait on the sockets from another thread.
    struct WakePipe {
        int readEnd = -1;
        int writeEnd = -1;
        WakePipe();
        ~WakePipe();
        WakePipe(const WakePipe&) = delete;
        WakePipe& operator=(const WakePipe&) = delete;
        void Signal() const;
        void Drain() const;
    };

    // Waits up to waitMs for a watched socket to be ready (0: only looks), then lets libcurl
    // act on the ready sockets and on its due timeouts.
    void ActOnSockets(int waitMs);
    void RunDueTimeouts();
    // Completes finished transfers, starts queued ones and delivers finished decodes.
    void Advance();
    // ActOnSockets, Advance, and the collected decodes to the workers.
    void Step(int waitMs);
    HttpRequest Enqueue(std::shared_ptr<HttpRequest::State> state);
    // Into its host's queue, starting it if a connection is free; libcurl is in use.
    void Admit(std::shared_ptr<HttpRequest::State> state);
    // Starts loading libcurl on loader_ unless it is loaded, loading or has failed.
    void Preload();
    // Takes libcurl into use once it has loaded (waiting for it with wait) and admits the
    // requests made meanwhile, or fails them when it cannot be loaded. True when it is in use.
    bool Start(bool wait);
    void StartQueued();
    void CollectFinished();
    void Complete(const std::shared_ptr<HttpRequest::State>& state);
    void* TakeEasyHandle();

    const CurlApi* curl_ = nullptr;
    void* multi_ = nullptr;
    std::thread loader_;
    // Requests made before libcurl was in use, in request order.
    std::vector<std::shared_ptr<HttpRequest::State>> beforeStart_;
    // The reason last logged for failing requests without libcurl.
    std::string unavailable_;
    // The sockets libcurl asked to have watched, each with what to watch for (CURL_POLL_*).
    std::vector<std::pair<int, int>> sockets_;
    std::vector<pollfd> pollFds_;
    // When libcurl wants its timeouts run, in steady-clock seconds; infinity when never.
    double timeoutsDue_;
    // The requests waiting for a connection, by scheme, host and port, each in request order.
    struct Origin {
        std::deque<std::shared_ptr<HttpRequest::State>> waiting;
        int active = 0;
    };
    std::map<std::string, Origin, std::less<>> origins_;
    size_t queued_ = 0;
    uint64_t nextSequence_ = 0;
    std::vector<std::unique_ptr<Transfer>> active_;
    std::vector<void*> idleHandles_;
    size_t decoding_ = 0;
    int maxInFlight_ = 16;
    int maxPerHost_ = 8;
    size_t bodyLimit_;
    // Decodes of the transfers completed in this poll, handed to the pool together.
    std::vector<DecodePool::Job> toDecode_;
    // Whether a finished decode ends the client's wait on its sockets (only while Settle
    // waits: in the idle time of a frame decodes are delivered by the next frame's poll).
    std::atomic<bool> wakeOnDecode_ { false };
    WakePipe wake_;
    // Last, so that its workers have stopped before the members they signal are gone.
    DecodePool pool_;
};

} // namespace norvash
