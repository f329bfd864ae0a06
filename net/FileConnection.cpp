/*
 * Replays recorded frames on the game clock. Awake opens the file and reads the first time stamp;
 * after that Update alternates between delivering the frame that nextTime belongs to and reading
 * the following stamp into nextTime. A nextTime of kIdle means that nothing is playing. When a
 * file ends or fails, EndFile moves the static index, drops the reader and asks for a scene
 * reload, and the component created in the new scene opens the file at that index.
 */
#include "net/FileConnection.h"

#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "net/PacketType.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace norvash {

namespace {

// The game clock is a sum of frame steps, so it may reach a whole number of milliseconds a
// hair below the exact value; a frame is due when the clock is within this much of its time.
constexpr double kDueTolerance = 1e-6;

} // namespace

FileConnection::FileConnection()
    : packetData(new uint8_t[RecordingReader::kMaxFrame])
{ }

FileConnection::~FileConnection() = default;

FileConnection& FileConnection::CreateConnection(SceneObject& owner, PacketHandler action, Hooks hooks)
{
    // The fields are set before the component joins the scene, because it opens its file as it
    // wakes.
    auto connection = std::make_unique<FileConnection>();
    connection->action = std::move(action);
    connection->hooks = std::move(hooks);
    return static_cast<FileConnection&>(owner.AddComponent(std::move(connection)));
}

std::vector<std::filesystem::path> FileConnection::List(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code overloads keep file system errors from throwing; an error part-way ends the
    // listing with the files found so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A code of its own, so that an entry whose type cannot be read is skipped without ending
        // the loop.
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(),
        [](const std::filesystem::path& a, const std::filesystem::path& b) { return a.filename() < b.filename(); });
    return files;
}

void FileConnection::Awake()
{
    Open();
}

void FileConnection::Open()
{
    std::vector<std::filesystem::path> files = List(folder.value_or("packets"));
    // The sign is tested first, because a negative index would become a huge size_t in the cast.
    if (index < 0 || static_cast<size_t>(index) >= files.size()) {
        nextTime = kIdle;
        if (hooks.quit)
            hooks.quit();
        return;
    }
    std::error_code ec;
    file_ = std::filesystem::absolute(files[static_cast<size_t>(index)], ec);
    if (ec)
        file_ = files[static_cast<size_t>(index)];
    Log::Info("Packets from " + file_.string() + " " + std::to_string(index));
    reader = std::make_unique<RecordingReader>(file_);
    startFTime = Time::GameTime();
    int32_t first = 0;
    if (!reader->IsOpen()) {
        Log::Error("Packets from " + file_.string() + " cannot be opened");
        // nextTime is still kIdle here; EndFile goes ahead only because reader is already set.
        EndFile(1);
        return;
    }
    if (reader->ReadTime(first) != RecordingReader::Result::Ok) {
        Log::Error("Packets from " + file_.string() + " hold no first time stamp");
        EndFile(1);
        return;
    }
    startTime = first;
    nextTime = first;
    // The stamps are subtracted in 64 bits, as their difference may not fit 32. Without a summary
    // length_ stays 0, and Position() then stays at 0 while the file plays.
    if (auto summary = RecordingReader::Summarize(file_))
        length_ = std::max(0.0, (static_cast<int64_t>(summary->lastTime) - summary->firstTime) * 0.001);
}

double FileConnection::Position() const
{
    if (!Playing())
        return endedAt_;
    return std::clamp(Time::GameTime() - startFTime, 0.0, length_);
}

void FileConnection::Update()
{
    if (!reader || nextTime == kIdle)
        return;
    try {
        // With a first stamp of 1000 and a next one of 1250, the frame is due 0.25 s after the
        // file was opened.
        while (Time::GameTime() - startFTime + kDueTolerance >= (static_cast<int64_t>(nextTime) - startTime) * 0.001) {
            if (Log::IsEnabled())
                Log::Info("Server time " + std::to_string(nextTime));
            size_t length = 0;
            if (reader->ReadFrame({ packetData.get(), RecordingReader::kMaxFrame }, length)
                != RecordingReader::Result::Ok) {
                Log::Error("Packets from " + file_.string() + " end inside the frame at byte "
                    + std::to_string(reader->Offset()));
                EndFile(1);
                return;
            }
            if (packetData[1] != PacketType::reconnect && action) {
                const Endpoint unspecified;
                InPacket packet(std::span<const uint8_t>(packetData.get(), length));
                action(&unspecified, &packet);
            }
            int32_t time = 0;
            switch (reader->ReadTime(time)) {
            case RecordingReader::Result::Ok:
                // The loop tests the new stamp at once, so a frame with an equal or lower stamp
                // goes out in this same update.
                nextTime = time;
                break;
            case RecordingReader::Result::End:
                Log::Info("Packets end " + file_.string());
                EndFile(1);
                return;
            case RecordingReader::Result::Truncated:
                Log::Error("Packets from " + file_.string() + " end inside the time stamp at byte "
                    + std::to_string(reader->Offset()));
                EndFile(1);
                return;
            }
        }
    } catch (const std::exception& e) {
        Log::Error(e.what());
        EndFile(1);
    }
}

void FileConnection::Restart()
{
    // Does nothing if the listing had no file at index, since there is then no reader and nextTime
    // is kIdle.
    EndFile(0);
}

void FileConnection::EndFile(int step)
{
    // Once: a file that has ended waits for the reload that is already asked for.
    if (nextTime == kIdle && !reader)
        return;
    // Taken while nextTime still holds a stamp: once it is kIdle, Position() only returns
    // endedAt_.
    endedAt_ = Position();
    index += step;
    nextTime = kIdle;
    // With nextTime idle and no reader, a second call returns at the top and index cannot move
    // twice.
    reader.reset();
    if (hooks.clearWorld)
        hooks.clearWorld();
    Scene::Reload();
}

} // namespace norvash
