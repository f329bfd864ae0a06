#pragma once

#include "engine/loop/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace norvash {

class AudioClip;
class Texture;

// One HTTP GET made by the HttpClient, shared between the client and whoever waits for it.
// It completes on the frame thread, during the client's per-frame poll; a frame routine waits
// for it with `co_await request.Wait();`.
class HttpRequest {
public:
    // Turns the response into an object, on a decode worker. It receives the response code
    // and the body; an exception it throws is kept as the request's decode error.
    using Decoder = std::function<std::shared_ptr<void>(int code, std::span<const uint8_t> body)>;
    // Makes the decoder on the frame thread when the response has arrived, so that it can take
    // what the frame thread holds at that moment.
    using DecoderMaker = std::function<Decoder()>;

    struct State {
        std::string url;
        // Scheme, host and port, for the per-host connection limit.
        std::string origin;
        // The order of the request among all the client's requests.
        uint64_t sequence = 0;
        Decoder decoder;
        DecoderMaker makeDecoder;
        bool done = false;
        int code = 0;
        std::string error;
        std::vector<uint8_t> body;
        // Bytes of body the transfer may receive or decompress; past them it fails.
        size_t bodyLimit = 0;
        bool overLimit = false;
        std::shared_ptr<void> decoded;
        std::string decodeError;
    };

    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<State> state)
        : state_(std::move(state))
    { }

    explicit operator bool() const { return state_ != nullptr; }
    const std::string& Url() const { return state_->url; }
    // True once the response (and its decoding, if any) is complete, or the transfer failed.
    bool Done() const { return !state_ || state_->done; }
    // The HTTP status of the last response; 0 when there was none (the host could not be
    // reached, the transfer broke off, or a redirect led to a scheme other than http or https).
    int Code() const { return state_ ? state_->code : 0; }
    // Why the transfer failed; empty when a response arrived. A body larger than the client's
    // limit fails the transfer too.
    const std::string& Error() const { return state_->error; }
    const std::vector<uint8_t>& Body() const { return state_->body; }
    // The decoder's result, or null.
    template <class T> std::shared_ptr<T> Decoded() const
    {
        return state_ ? std::static_pointer_cast<T>(state_->decoded) : nullptr;
    }
    const std::string& DecodeError() const { return state_->decodeError; }

    // A texture request's picture (null when the response was not 200 or did not decode).
    std::shared_ptr<Texture> GetTexture() const;
    // An audio request's clip (null when the response was not 200 or did not decode).
    std::shared_ptr<AudioClip> GetAudioClip() const;

    // A frame routine that ends once the request is done. Awaited routines resume their caller
    // in the frame after they end; where that frame matters, test Done() once per frame
    // (co_await NextFrame()) instead.
    Routine Wait() const;

private:
    std::shared_ptr<State> state_;
};

} // namespace norvash
