#include "engine/http/HttpClient.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/http/CurlApi.h"
#include "engine/http/CurlLibrary.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Texture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace norvash {

struct HttpClient::Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<HttpRequest::State> state;
};

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr size_t kDecodeBatch = 16;

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A server decides how long a body is, and a small compressed body may inflate to any size:
// the body after decompression is held to the limit here, the bytes on the wire by
// ReceivedSoFar, and a stated length by libcurl itself.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<HttpRequest::State*>(user);
    const size_t n = size * count;
    if (n > state->bodyLimit - std::min(state->bodyLimit, state->body.size())) {
        state->overLimit = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // As bytes of the vector's own type, so that the insert is one copy and not a loop.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    state->body.insert(state->body.end(), bytes, bytes + n);
    return n;
}

int ReceivedSoFar(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* state = static_cast<HttpRequest::State*>(user);
    if (received > 0 && static_cast<uint64_t>(received) > state->bodyLimit) {
        state->overLimit = true;
        return 1;
    }
    return 0;
}

int WorkerCount()
{
    unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw > 1 ? hw - 1 : 1u, 1u, 4u));
}

// The file name at the end of a URL's path, without query or fragment, for choosing a decoder.
std::string LastPathPart(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Scheme, host and port of a URL; the URL itself when curl cannot parse it (the transfer then
// fails on its own).
std::string OriginOf(const CurlApi& curl, const std::string& url)
{
    std::string origin = url;
    if (CURLU* u = curl.url()) {
        if (curl.url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
            char* scheme = nullptr;
            char* host = nullptr;
            char* port = nullptr;
            curl.url_get(u, CURLUPART_SCHEME, &scheme, 0);
            curl.url_get(u, CURLUPART_HOST, &host, 0);
            curl.url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
            origin = std::string(scheme ? scheme : "") + "://" + (host ? host : "") + ":" + (port ? port : "");
            curl.free(scheme);
            curl.free(host);
            curl.free(port);
        }
        curl.url_cleanup(u);
    }
    return origin;
}

} // namespace

// libcurl's socket and timer callbacks: they only note what libcurl asks for, since libcurl
// may not be called back from inside them.
struct HttpClient::Callbacks {
    static int Socket(CURL*, curl_socket_t fd, int what, void* client, void*)
    {
        auto& sockets = static_cast<HttpClient*>(client)->sockets_;
        auto it = std::find_if(sockets.begin(), sockets.end(), [fd](const auto& s) { return s.first == fd; });
        if (what == CURL_POLL_REMOVE) {
            if (it != sockets.end()) {
                *it = sockets.back();
                sockets.pop_back();
            }
        } else if (it != sockets.end()) {
            it->second = what;
        } else {
            sockets.emplace_back(fd, what);
        }
        return 0;
    }

    static int Timer(CURLM*, long timeoutMs, void* client)
    {
        static_cast<HttpClient*>(client)->timeoutsDue_
            = timeoutMs < 0 ? kNever : SteadySeconds() + static_cast<double>(timeoutMs) / 1000.0;
        return 0;
    }
};

HttpClient::WakePipe::WakePipe()
{
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        readEnd = ends[0];
        writeEnd = ends[1];
    }
}

HttpClient::WakePipe::~WakePipe()
{
    if (readEnd >= 0)
        close(readEnd);
    if (writeEnd >= 0)
        close(writeEnd);
}

void HttpClient::WakePipe::Signal() const
{
    // A full pipe already wakes the waiter; nothing is lost by a write that does not fit.
    char byte = 1;
    if (writeEnd >= 0)
        (void)!write(writeEnd, &byte, 1);
}

void HttpClient::WakePipe::Drain() const
{
    char bytes[64];
    while (readEnd >= 0 && read(readEnd, bytes, sizeof bytes) > 0) { }
}

HttpClient& HttpClient::Instance()
{
    static HttpClient client;
    static bool registered = (FrameLoop::AddService(&client), true);
    (void)registered;
    return client;
}

HttpClient::HttpClient()
    : timeoutsDue_(kNever)
    // Sixteen connections to a host: with eight, a burst of small pictures (a screen's icons)
    // leaves the server idle between a response and the next request on each connection,
    // and the burst takes a fifth longer; past sixteen it gets no faster.
    , maxInFlight_(32)
    , maxPerHost_(16)
    , bodyLimit_(NORVASH_HTTP_MAX_BODY)
    // The workers only signal; the pipe and the flag outlive them (the pool is the last member).
    , pool_(WorkerCount(), [this] {
        if (wakeOnDecode_.load(std::memory_order_relaxed))
            wake_.Signal();
    })
{ }

void HttpClient::Preload()
{
    if (!curl_ && !loader_.joinable() && !CurlLibrary::Settled())
        loader_ = std::thread([] { CurlLibrary::Get(); });
}

void HttpClient::WaitForLibrary()
{
    if (loader_.joinable())
        loader_.join();
}

bool HttpClient::Start(bool wait)
{
    if (curl_)
        return true;
    if (!wait && !CurlLibrary::Settled())
        return false;
    std::string reason;
    const CurlApi* api = CurlLibrary::Get(&reason);
    if (loader_.joinable())
        loader_.join();
    CURLM* multi = api ? api->multi_init() : nullptr;
    if (!multi) {
        if (reason.empty())
            reason = "libcurl did not start";
        // The requests made meanwhile fail as a server that cannot be reached does; the client
        // goes on without downloads, and says why once.
        if (!beforeStart_.empty() && reason != unavailable_) {
            unavailable_ = reason;
            Log::Error("HTTP unavailable: " + reason);
        }
        for (auto& state : std::exchange(beforeStart_, {})) {
            state->code = 0;
            state->error = reason;
            state->done = true;
        }
        return false;
    }
    curl_ = api;
    multi_ = multi;
    unavailable_.clear();
    curl_->multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Callbacks::Socket);
    curl_->multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_->multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Callbacks::Timer);
    curl_->multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    SetLimits(maxInFlight_, maxPerHost_);
    // The requests made while libcurl was loading, in request order.
    for (auto& state : std::exchange(beforeStart_, {}))
        Admit(std::move(state));
    return true;
}

HttpClient::~HttpClient()
{
    FrameLoop::RemoveService(this);
    if (loader_.joinable())
        loader_.join();
    if (!curl_)
        return;
    for (auto& t : active_) {
        curl_->multi_remove_handle(multi_, t->easy);
        curl_->easy_cleanup(t->easy);
    }
    for (void* easy : idleHandles_)
        curl_->easy_cleanup(easy);
    curl_->multi_cleanup(multi_);
}

HttpRequest HttpClient::Get(std::string url)
{
    return GetDecoded(std::move(url), nullptr);
}

HttpRequest HttpClient::GetTexture(std::string url)
{
    return GetDecoded(std::move(url), [](int code, std::span<const uint8_t> body) -> std::shared_ptr<void> {
        if (code != 200)
            return nullptr;
        return Texture::Decode(body);
    });
}

HttpRequest HttpClient::GetAudio(std::string url)
{
    std::string name = LastPathPart(url);
    return GetDecoded(std::move(url), [name](int code, std::span<const uint8_t> body) -> std::shared_ptr<void> {
        if (code != 200)
            return nullptr;
        auto result = AudioClip::Decode(name, body);
        if (!result)
            throw std::runtime_error(result.error);
        return result.clip;
    });
}

HttpRequest HttpClient::GetDecoded(std::string url, HttpRequest::Decoder decoder)
{
    auto state = std::make_shared<HttpRequest::State>();
    state->url = std::move(url);
    state->decoder = std::move(decoder);
    return Enqueue(std::move(state));
}

HttpRequest HttpClient::GetDecodedOnArrival(std::string url, HttpRequest::DecoderMaker makeDecoder)
{
    auto state = std::make_shared<HttpRequest::State>();
    state->url = std::move(url);
    state->makeDecoder = std::move(makeDecoder);
    return Enqueue(std::move(state));
}

HttpRequest HttpClient::Enqueue(std::shared_ptr<HttpRequest::State> state)
{
    state->sequence = nextSequence_++;
    if (!curl_) {
        // libcurl is still loading (or not yet asked for): the request waits for it without
        // holding up the frame, and starts in the first poll after it is ready.
        beforeStart_.push_back(state);
        Preload();
        Start(false);
        return HttpRequest(state);
    }
    Admit(state);
    return HttpRequest(state);
}

void HttpClient::Admit(std::shared_ptr<HttpRequest::State> state)
{
    state->origin = OriginOf(*curl_, state->url);
    Origin& origin = origins_[state->origin];
    origin.waiting.push_back(state);
    ++queued_;
    // Only this request can have become startable; a full host leaves the queues as they are.
    if (active_.size() < static_cast<size_t>(maxInFlight_) && origin.active < maxPerHost_)
        StartQueued();
}

void HttpClient::SetLimits(int maxInFlight, int maxPerHost)
{
    maxInFlight_ = std::max(1, maxInFlight);
    maxPerHost_ = std::max(1, maxPerHost);
    if (!multi_)
        return;
    curl_->multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maxPerHost_));
    curl_->multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(maxInFlight_));
    curl_->multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(maxInFlight_ * 2));
}

size_t HttpClient::Pending() const
{
    return beforeStart_.size() + queued_ + active_.size() + decoding_;
}

void* HttpClient::TakeEasyHandle()
{
    if (!idleHandles_.empty()) {
        CURL* easy = idleHandles_.back();
        idleHandles_.pop_back();
        return easy;
    }
    // Every transfer uses the same options but its URL and its body, so a handle is set up
    // once and keeps them from transfer to transfer.
    CURL* easy = curl_->easy_init();
    if (!easy)
        return nullptr;
    curl_->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_->easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_->easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_->easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_->easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ReceivedSoFar);
    curl_->easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    return easy;
}

void HttpClient::StartQueued()
{
    // In request order over all hosts, skipping hosts that have all their connections busy.
    // The hosts are few, so the earliest startable request is found by comparing the heads of
    // their queues.
    while (active_.size() < static_cast<size_t>(maxInFlight_)) {
        Origin* next = nullptr;
        for (auto& [name, origin] : origins_)
            if (!origin.waiting.empty() && origin.active < maxPerHost_
                && (!next || origin.waiting.front()->sequence < next->waiting.front()->sequence))
                next = &origin;
        if (!next)
            break;
        std::shared_ptr<HttpRequest::State> state = std::move(next->waiting.front());
        next->waiting.pop_front();
        --queued_;
        auto* easy = static_cast<CURL*>(TakeEasyHandle());
        if (!easy) {
            state->error = "cannot start the transfer";
            Complete(state);
            continue;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->easy = easy;
        transfer->state = state;
        curl_->easy_setopt(easy, CURLOPT_URL, state->url.c_str());
        state->bodyLimit = bodyLimit_;
        curl_->easy_setopt(easy, CURLOPT_WRITEDATA, state.get());
        curl_->easy_setopt(easy, CURLOPT_XFERINFODATA, state.get());
        curl_->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bodyLimit_));
        curl_->easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        if (curl_->multi_add_handle(multi_, easy) != CURLM_OK) {
            state->error = "cannot start the transfer";
            idleHandles_.push_back(easy);
            Complete(state);
            continue;
        }
        ++next->active;
        active_.push_back(std::move(transfer));
    }
    std::erase_if(origins_, [](const auto& entry) { return entry.second.active == 0 && entry.second.waiting.empty(); });
}

void HttpClient::CollectFinished()
{
    int left = 0;
    while (CURLMsg* msg = curl_->multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL* easy = msg->easy_handle;
        CURLcode result = msg->data.result;
        Transfer* raw = nullptr;
        curl_->easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t.get() == raw; });
        curl_->multi_remove_handle(multi_, easy);
        if (it == active_.end()) {
            curl_->easy_cleanup(easy);
            continue;
        }
        std::shared_ptr<HttpRequest::State> state = std::move((*it)->state);
        active_.erase(it);
        if (auto origin = origins_.find(state->origin); origin != origins_.end())
            if (--origin->second.active <= 0 && origin->second.waiting.empty())
                origins_.erase(origin);
        idleHandles_.push_back(easy);

        if (result == CURLE_OK) {
            long code = 0;
            curl_->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            state->code = static_cast<int>(code);
        } else {
            state->code = 0;
            state->error = state->overLimit || result == CURLE_FILESIZE_EXCEEDED
                ? "response body over " + std::to_string(state->bodyLimit) + " bytes"
                : curl_->easy_strerror(result);
            // What arrived of a refused body is not kept.
            if (state->overLimit)
                state->body = {};
        }
        Complete(state);
    }
}

void HttpClient::Complete(const std::shared_ptr<HttpRequest::State>& state)
{
    if (state->makeDecoder && state->error.empty())
        state->decoder = state->makeDecoder();
    if (!state->decoder || !state->error.empty()) {
        state->done = true;
        return;
    }
    ++decoding_;
    toDecode_.push_back({
        [state] {
            try {
                state->decoded = state->decoder(state->code, state->body);
            } catch (const std::exception& e) {
                state->decodeError = e.what();
            } catch (...) {
                state->decodeError = "unknown decoding error";
            }
        },
        [this, state] {
            --decoding_;
            state->done = true;
        },
    });
}

void HttpClient::ActOnSockets(int waitMs)
{
    double now = SteadySeconds();
    if (timeoutsDue_ <= now)
        waitMs = 0;
    else if (timeoutsDue_ != kNever)
        waitMs = std::min(waitMs, static_cast<int>(std::ceil((timeoutsDue_ - now) * 1000)));

    pollFds_.clear();
    for (auto [fd, what] : sockets_) {
        short events = 0;
        if (what & CURL_POLL_IN)
            events |= POLLIN;
        if (what & CURL_POLL_OUT)
            events |= POLLOUT;
        pollFds_.push_back({ fd, events, 0 });
    }
    int ready = pollFds_.empty() ? 0 : poll(pollFds_.data(), pollFds_.size(), 0);
    if (ready == 0 && waitMs > 0) {
        // Nothing to do until a socket is ready: the decode workers get what has collected.
        pool_.SubmitAll(toDecode_);
        pollFds_.push_back({ wake_.readEnd, POLLIN, 0 });
        ready = poll(pollFds_.data(), pollFds_.size(), waitMs);
    }

    int running = 0;
    if (ready > 0) {
        // libcurl may drop or add sockets while it acts; the array is this poll's own copy.
        for (const pollfd& p : pollFds_) {
            if (p.revents == 0)
                continue;
            if (p.fd == wake_.readEnd) {
                wake_.Drain();
                continue;
            }
            int flags = 0;
            if (p.revents & (POLLIN | POLLHUP))
                flags |= CURL_CSELECT_IN;
            if (p.revents & POLLOUT)
                flags |= CURL_CSELECT_OUT;
            if (p.revents & (POLLERR | POLLNVAL))
                flags |= CURL_CSELECT_ERR;
            curl_->multi_socket_action(multi_, p.fd, flags, &running);
        }
    }
    RunDueTimeouts();
}

void HttpClient::RunDueTimeouts()
{
    if (timeoutsDue_ > SteadySeconds())
        return;
    // The due time changes through libcurl's timer callback, which libcurl calls only when its
    // next timeout differs from the one it last gave: a due time cleared here would be lost
    // whenever that timeout stays the same. It stays the same when libcurl's own clock has not
    // reached it yet; then it is looked at again a millisecond later.
    double due = timeoutsDue_;
    int running = 0;
    curl_->multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    if (timeoutsDue_ == due)
        timeoutsDue_ = SteadySeconds() + 0.001;
}

void HttpClient::Advance()
{
    CollectFinished();
    StartQueued();
    // Decodes go to the workers in batches (and whenever the client is about to wait or to
    // hand the frame back), since waking a worker for each costs the frame thread more than
    // the decode of a small picture.
    if (toDecode_.size() >= kDecodeBatch)
        pool_.SubmitAll(toDecode_);
    // Transfers just added start from libcurl's timer, which it has set to run at once.
    RunDueTimeouts();
    pool_.Deliver();
}

void HttpClient::Step(int waitMs)
{
    if (!Start(false))
        return;
    ActOnSockets(waitMs);
    Advance();
    pool_.SubmitAll(toDecode_);
}

void HttpClient::Poll()
{
    Step(0);
}

bool HttpClient::Settle(double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Finished decodes end the wait as ready sockets do, so that neither waits out the other's
    // timeout.
    if (!beforeStart_.empty())
        Start(true);
    wakeOnDecode_ = true;
    Poll();
    while (Pending() > 0 && std::chrono::steady_clock::now() < until)
        Step(5);
    wakeOnDecode_ = false;
    return Pending() == 0;
}

namespace {

// What the idle wait leaves of each frame for the loop's own pacing and the platform's events.
constexpr double kIdleMargin = 0.002;

} // namespace

void HttpClient::OnFrameStart()
{
    if (FrameLoop::FixedStep()) {
        if (!Settle(30) && Log::IsEnabled())
            Log::Error("HTTP transfers still pending after 30 seconds");
        return;
    }
    Poll();
}

void HttpClient::OnFrameEnd()
{
    // libcurl loads on a thread of its own once the first frame is drawn, so that the frame
    // does not wait for it and the client's first downloads find it ready.
    if (!curl_) {
        Preload();
        return;
    }
    std::optional<double> deadline = FrameLoop::FrameDeadline();
    if (!deadline)
        return;
    // Only transfers are waited for: decodes finishing now or during the pacing sleep are
    // delivered by the next frame's first poll, before any routine runs, which is the same
    // frame that would see them if they were delivered here.
    double idleEnd = *deadline - kIdleMargin;
    while (!active_.empty()) {
        double left = idleEnd - FrameLoop::Now();
        if (left <= 0)
            break;
        ActOnSockets(std::max(1, static_cast<int>(left * 1000)));
        Advance();
    }
    pool_.SubmitAll(toDecode_);
}

} // namespace norvash
