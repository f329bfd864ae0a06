#pragma once

#include "net/FrameObserver.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <unordered_map>

namespace norvash {

// What the inspector keeps of the link: the last kMaxEntries frames of both directions, each
// decoded once as it goes by into one line of text, with the key paths it carries (for the
// filter) and, for a received frame whose handling ended the link, the error. It also remembers
// which template each GUI node was created from, as the creation maps named it. It is a frame
// observer from its Start on (the inspector's first opening, or start-up with --inspect), and
// static, so that a reconnect keeps what it holds.
class InspectorLog : public FrameObserver {
public:
    static constexpr size_t kMaxEntries = 500;
    // Longer lines are cut for the list; the whole line shows in the details.
    static constexpr size_t kMaxLine = 4000;

    struct Entry {
        // A number counting every entry ever added, from 1.
        long serial = 0;
        int32_t time = 0;
        PacketDirection direction = PacketDirection::FromServer;
        uint8_t type = 0;
        // The time in seconds, the direction, the type's name and the decoded values.
        std::string line;
        // The key paths of the frame, each followed by '\n': the gui or pref key, the paths of
        // the children a creation map makes (to any depth), the keys of setObject pairs.
        std::string paths;
        // Why the frame ended the link (its handling failed, or the link was lost); empty if
        // it did not.
        std::string error;
    };

    static InspectorLog& Instance();

    // Starts observing the link (idempotent).
    void Start();
    bool Started() const { return started_; }
    // Stops observing and forgets everything (tests, and the end of the program).
    void Reset();

    const std::deque<Entry>& Entries() const { return entries_; }
    // The serial of the last change (an entry added, an error noted).
    long Version() const { return version_; }
    // The template type that created the node with this id, when a captured message did.
    const std::string* TemplateOf(const std::string& id) const;

    // Whether an entry carries a key path that contains text (every entry does for "").
    static bool Matches(const Entry& entry, const std::string& text);

    void OnFrame(PacketDirection direction, std::span<const uint8_t> frame) override;
    void OnFrameFailed(const std::string& error) override;
    void OnLinkLost() override;

private:
    void Add(Entry entry);

    std::deque<Entry> entries_;
    std::unordered_map<std::string, std::string> templates_;
    long serial_ = 0;
    long version_ = 0;
    bool started_ = false;
};

} // namespace norvash
