/*
 * Turns each frame handed over by the frame tap into one searchable text entry, held in a bounded
 * queue. OnFrame decodes a frame, collects its key paths and passes the entry to Add, which
 * numbers it and raises the version. OnFrameFailed later marks an entry already in the queue, so
 * the frame must have been logged before its failure is reported. Received creation maps also fill
 * the template table that TemplateOf reads.
 */
#include "core/InspectorLog.h"

#include "core/FrameTap.h"
#include "net/InPacket.h"
#include "net/PacketType.h"
#include "net/Transcript.h"

#include <cstdio>

namespace norvash {

namespace {

// Templates are remembered for at most this many node ids; past it the memory starts afresh,
// so that a server that creates nodes without end cannot grow it.
constexpr size_t kMaxTemplates = 20000;

using Fields = PacketText::Fields;

// The key paths of a GUI value under path: the children its creation map makes, and theirs.
void ChildPaths(const std::string& path, const Fields& value, std::string& paths,
    std::unordered_map<std::string, std::string>* templates)
{
    // Scalars and arrays end the recursion. With path "a" and value {"b":{"c":{}}} the walk
    // appends "a.b" and then "a.b.c"; the caller has already written "a" itself.
    if (!value.is_object())
        return;
    // Null for sent frames, so only what the server creates is remembered. A type that is not a
    // string is kept as its JSON text.
    if (templates) {
        auto type = value.find("type");
        if (type != value.end())
            (*templates)[path] = type->is_string() ? type->get<std::string>() : type->dump();
    }
    for (const auto& [key, child] : value.items()) {
        if (!child.is_object())
            continue;
        const std::string childPath = path + "." + key;
        paths += childPath;
        paths += '\n';
        ChildPaths(childPath, child, paths, templates);
    }
}

std::string TimeText(int32_t ms)
{
    char text[32];
    // The remainder is padded to three digits: 5007 gives "5.007".
    std::snprintf(text, sizeof text, "%d.%03d", ms / 1000, std::abs(ms % 1000));
    return text;
}

} // namespace

InspectorLog& InspectorLog::Instance()
{
    static InspectorLog log;
    return log;
}

void InspectorLog::Start()
{
    if (started_)
        return;
    started_ = true;
    FrameTap::Add(this);
}

void InspectorLog::Reset()
{
    FrameTap::Remove(this);
    started_ = false;
    entries_.clear();
    templates_.clear();
    // The version rises instead of returning to 0, so a reader comparing it with the last value it
    // saw notices the emptied log. The serial count also runs on, so no serial is used twice.
    ++version_;
}

const std::string* InspectorLog::TemplateOf(const std::string& id) const
{
    auto it = templates_.find(id);
    return it == templates_.end() ? nullptr : &it->second;
}

bool InspectorLog::Matches(const Entry& entry, const std::string& text)
{
    // The newline after each path keeps a typed text from matching across the end of one path and
    // the start of the next.
    return text.empty() || entry.paths.find(text) != std::string::npos;
}

void InspectorLog::Add(Entry entry)
{
    entry.serial = ++serial_;
    // Dropping the oldest first keeps the queue at kMaxEntries: the 501st entry pushes out the
    // first.
    if (entries_.size() >= kMaxEntries)
        entries_.pop_front();
    entries_.push_back(std::move(entry));
    ++version_;
}

void InspectorLog::OnFrame(PacketDirection direction, std::span<const uint8_t> frame)
{
    Entry entry;
    entry.time = Transcript::Now();
    entry.direction = direction;
    entry.type = frame.size() >= 2 ? frame[1] : 0;
    std::string text = TimeText(entry.time) + (direction == PacketDirection::FromServer ? "  in   " : "  out  ");
    // Checked before an InPacket is built, so a stub of a frame still gets its line but is not
    // decoded.
    if (frame.size() < 4) {
        text += "a frame shorter than its header";
    } else {
        InPacket packet(frame);
        try {
            Fields fields = PacketText::Decode(packet, direction);
            text += PacketText::Line(packet.GetType(), fields);
            const bool gui = packet.GetType() == PacketType::gui;
            if ((gui || packet.GetType() == PacketType::pref) && fields.contains("key") && fields["key"].is_string()) {
                const std::string key = fields["key"].get<std::string>();
                entry.paths = key + '\n';
                if (gui && fields.contains("value")) {
                    if (templates_.size() > kMaxTemplates)
                        templates_.clear();
                    ChildPaths(key, fields["value"], entry.paths,
                        direction == PacketDirection::FromServer ? &templates_ : nullptr);
                }
            } else if (packet.GetType() == PacketType::setObject && fields.contains("pairs")) {
                for (const auto& pair : fields["pairs"])
                    if (pair.is_array() && !pair.empty() && pair[0].is_string()) {
                        entry.paths += pair[0].get<std::string>();
                        entry.paths += '\n';
                    }
            }
        } catch (const std::exception& e) {
            // A frame that fails to decode is still logged, with the reason in place of its
            // values.
            text += PacketText::TypeName(packet.GetType()) + " does not read: " + e.what();
        }
    }
    if (text.size() > kMaxLine) {
        text.resize(kMaxLine);
        text += "...";
    }
    entry.line = std::move(text);
    Add(std::move(entry));
}

void InspectorLog::OnFrameFailed(const std::string& error)
{
    // Searches from the newest entry back, since sent frames may have been logged after the
    // received one. Without a received entry nothing changes.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->direction == PacketDirection::FromServer) {
            it->error = error;
            ++version_;
            return;
        }
}

void InspectorLog::OnLinkLost()
{
    Entry entry;
    entry.time = Transcript::Now();
    entry.line = TimeText(entry.time) + "  in   the link is lost";
    entry.error = "the link is lost";
    // The entry has no key paths, so it shows only while the filter is empty.
    Add(std::move(entry));
}

} // namespace norvash
