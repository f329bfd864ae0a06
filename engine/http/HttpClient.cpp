#include "engine/http/HttpClient.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Texture.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace norvash {

struct HttpClient::Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<HttpRequest::State> state;
};

namespace {

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::vector<uint8_t>*>(user);
    body->insert(body->end(), data, data + size * count);
    return size * count;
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
std::string OriginOf(const std::string& url)
{
    std::string origin = url;
    if (CURLU* u = curl_url()) {
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
            char* scheme = nullptr;
            char* host = nullptr;
            char* port = nullptr;
            curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
            curl_url_get(u, CURLUPART_HOST, &host, 0);
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
            origin = std::string(scheme ? scheme : "") + "://" + (host ? host : "") + ":" + (port ? port : "");
            curl_free(scheme);
            curl_free(host);
            curl_free(port);
        }
        curl_url_cleanup(u);
    }
    return origin;
}

} // namespace

HttpClient& HttpClient::Instance()
{
    static HttpClient client;
    static bool registered = (FrameLoop::AddService(&client), true);
    (void)registered;
    return client;
}

HttpClient::HttpClient()
    : pool_(WorkerCount())
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maxPerHost_));
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(maxInFlight_));
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(maxInFlight_ * 2));
    CURLM* multi = multi_;
    pool_.SetOnFinished([multi] { curl_multi_wakeup(multi); });
}

HttpClient::~HttpClient()
{
    FrameLoop::RemoveService(this);
    for (auto& t : active_) {
        curl_multi_remove_handle(multi_, t->easy);
        curl_easy_cleanup(t->easy);
    }
    for (void* easy : idleHandles_)
        curl_easy_cleanup(easy);
    pool_.SetOnFinished({});
    curl_multi_cleanup(multi_);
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
    state->origin = OriginOf(state->url);
    state->decoder = std::move(decoder);
    queue_.push_back(state);
    // Only this request can have become startable; a full host leaves the queue as it is.
    auto origin = activePerOrigin_.find(state->origin);
    if (active_.size() < static_cast<size_t>(maxInFlight_)
        && (origin == activePerOrigin_.end() || origin->second < maxPerHost_))
        StartQueued();
    return HttpRequest(state);
}

void HttpClient::SetLimits(int maxInFlight, int maxPerHost)
{
    maxInFlight_ = std::max(1, maxInFlight);
    maxPerHost_ = std::max(1, maxPerHost);
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maxPerHost_));
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(maxInFlight_));
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(maxInFlight_ * 2));
}

size_t HttpClient::Pending() const
{
    return queue_.size() + active_.size() + decoding_;
}

void* HttpClient::TakeEasyHandle()
{
    if (idleHandles_.empty())
        return curl_easy_init();
    CURL* easy = idleHandles_.back();
    idleHandles_.pop_back();
    curl_easy_reset(easy);
    return easy;
}

void HttpClient::StartQueued()
{
    // In request order, skipping requests whose host has all its connections busy.
    for (auto it = queue_.begin(); it != queue_.end() && active_.size() < static_cast<size_t>(maxInFlight_);) {
        int& perOrigin = activePerOrigin_[(*it)->origin];
        if (perOrigin >= maxPerHost_) {
            ++it;
            continue;
        }
        auto state = std::move(*it);
        it = queue_.erase(it);
        auto transfer = std::make_unique<Transfer>();
        transfer->easy = static_cast<CURL*>(TakeEasyHandle());
        transfer->state = state;
        CURL* easy = transfer->easy;
        curl_easy_setopt(easy, CURLOPT_URL, state->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state->body);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            state->error = "cannot start the transfer";
            idleHandles_.push_back(easy);
            Complete(state);
            continue;
        }
        ++perOrigin;
        active_.push_back(std::move(transfer));
    }
}

void HttpClient::CollectFinished()
{
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL* easy = msg->easy_handle;
        CURLcode result = msg->data.result;
        Transfer* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t.get() == raw; });
        curl_multi_remove_handle(multi_, easy);
        if (it == active_.end()) {
            curl_easy_cleanup(easy);
            continue;
        }
        std::shared_ptr<HttpRequest::State> state = std::move((*it)->state);
        active_.erase(it);
        if (auto origin = activePerOrigin_.find(state->origin);
            origin != activePerOrigin_.end() && --origin->second <= 0)
            activePerOrigin_.erase(origin);
        idleHandles_.push_back(easy);

        if (result == CURLE_OK) {
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            state->code = static_cast<int>(code);
        } else {
            state->code = 0;
            state->error = curl_easy_strerror(result);
        }
        Complete(state);
    }
}

void HttpClient::Complete(const std::shared_ptr<HttpRequest::State>& state)
{
    if (!state->decoder || !state->error.empty()) {
        state->done = true;
        return;
    }
    ++decoding_;
    pool_.Submit(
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
        });
}

void HttpClient::Poll()
{
    int running = 0;
    curl_multi_perform(multi_, &running);
    CollectFinished();
    StartQueued();
    if (!queue_.empty() || !active_.empty())
        curl_multi_perform(multi_, &running);
    pool_.Deliver();
}

bool HttpClient::Settle(double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Poll();
    while (Pending() > 0 && std::chrono::steady_clock::now() < until) {
        if (!active_.empty())
            curl_multi_poll(multi_, nullptr, 0, 5, nullptr);
        else
            pool_.WaitFinished(0.005);
        Poll();
    }
    return Pending() == 0;
}

namespace {

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What the idle wait leaves of each frame for the loop's own pacing and the platform's events.
constexpr double kIdleMargin = 0.002;

} // namespace

void HttpClient::OnFrameStart()
{
    frameStart_ = SteadySeconds();
    if (FrameLoop::FixedStep()) {
        if (!Settle(30) && Log::IsEnabled())
            Log::Error("HTTP transfers still pending after 30 seconds");
        return;
    }
    Poll();
}

} // namespace norvash

namespace norvash {

void HttpClient::OnFrameEnd()
{
    if (FrameLoop::FixedStep() || FrameLoop::TargetFrameRate() <= 0)
        return;
    double idleEnd = frameStart_ + 1.0 / FrameLoop::TargetFrameRate() - kIdleMargin;
    while (Pending() > 0) {
        double left = idleEnd - SteadySeconds();
        if (left <= 0)
            break;
        if (!active_.empty())
            curl_multi_poll(multi_, nullptr, 0, std::max(1, static_cast<int>(left * 1000)), nullptr);
        else
            pool_.WaitFinished(left);
        Poll();
    }
}

} // namespace norvash
