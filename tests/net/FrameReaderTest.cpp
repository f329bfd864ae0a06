/*
 * Checks that a byte stream is cut back into the frames it was made of, and that a frame's length
 * is filled in or refused. Append copies in as many bytes as there is room for and returns that
 * number; Cut then hands each complete frame to a callback and keeps an unfinished tail for the
 * next call. Most input frames are sealed by FrameWriter, so reader and writer are also held to
 * the same layout.
 */
#include "net/FrameReader.h"
#include "net/FrameWriter.h"
#include "net/ProtocolError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace norvash {
namespace {

using Bytes = std::vector<uint8_t>;

// The payload counts up from the type, so bytes that are shifted or belong to another frame show
// up in a comparison. The mark is replaced after sealing, which lets a test spoil an otherwise
// valid frame.
Bytes Frame(uint8_t type, size_t payloadLength, uint8_t mark = 0x2A)
{
    OutPacket p(type);
    for (size_t i = 0; i < payloadLength; ++i)
        p.GetWriter().WriteByte(uint8_t(type + i));
    FrameWriter::Seal(p);
    Bytes f = p.GetBuffer();
    f[0] = mark;
    return f;
}

struct Cut {
    uint8_t type;
    size_t available;
    Bytes payload;
    friend bool operator==(const Cut&, const Cut&) = default;
};

std::vector<Cut> Expected(const std::vector<Bytes>& frames)
{
    std::vector<Cut> out;
    for (const Bytes& f : frames)
        out.push_back({ f[1], f.size() - 4, Bytes(f.begin() + 4, f.end()) });
    return out;
}

TEST(FrameReaderTest, SameFramesWhateverTheChunking)
{
    const std::vector<Bytes> frames { Frame(1, 3), Frame(2, 0), Frame(3, 200), Frame(4, 0xFFFF), Frame(5, 1) };
    Bytes stream;
    for (const Bytes& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());
    // Chunks of 1 to 5 bytes split headers, 65539 is the size of the largest frame, and 200000
    // offers the whole stream of 65759 bytes at once.
    for (size_t chunk : { 1u, 2u, 3u, 5u, 4096u, 65539u, 200000u }) {
        SCOPED_TRACE(chunk);
        FrameReader reader;
        std::vector<Cut> got;
        size_t at = 0;
        while (at < stream.size()) {
            size_t n = std::min(chunk, stream.size() - at);
            // Moves on by what was taken, not by what was offered. The loop ends because each Cut
            // frees room for the next Append.
            at += reader.Append(std::span(stream).subspan(at, n));
            auto result = reader.Cut([&](InPacket& p) {
                size_t available = p.Available();
                auto payload = p.GetReader().ReadBytes(available);
                got.push_back({ p.GetType(), available, Bytes(payload.begin(), payload.end()) });
            });
            // An unfinished frame is no error: with one-byte chunks most passes cut nothing and
            // still report Done.
            ASSERT_EQ(result, FrameReader::CutResult::Done);
        }
        EXPECT_EQ(got, Expected(frames));
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(FrameReaderTest, BadMarkStopsTheCutAndKeepsTheBytes)
{
    FrameReader reader;
    Bytes stream = Frame(1, 2);
    Bytes bad = Frame(2, 2, 0x2B);
    stream.insert(stream.end(), bad.begin(), bad.end());
    reader.Append(stream);
    int delivered = 0;
    EXPECT_EQ(reader.Cut([&](InPacket&) { ++delivered; }), FrameReader::CutResult::BadMark);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(reader.Buffered(), bad.size());
}

// The throw uses up frame 1, so the next Cut starts at frame 2. Returning false stops after the
// current frame, which leaves 3 for the last call; a callback without a result runs on to the end.
TEST(FrameReaderTest, CallbackCanStopAndErrorsLoseOnlyTheirFrame)
{
    FrameReader reader;
    Bytes stream;
    for (uint8_t t = 1; t <= 3; ++t) {
        Bytes f = Frame(t, 1);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    reader.Append(stream);
    EXPECT_THROW(reader.Cut([](InPacket&) -> void { throw std::runtime_error("handler failed"); }), std::runtime_error);
    std::vector<uint8_t> types;
    reader.Cut([&](InPacket& p) {
        types.push_back(p.GetType());
        return false;
    });
    EXPECT_EQ(types, (std::vector<uint8_t> { 2 }));
    reader.Cut([&](InPacket& p) { types.push_back(p.GetType()); });
    EXPECT_EQ(types, (std::vector<uint8_t> { 2, 3 }));
}

TEST(FrameReaderTest, AppendTakesOnlyTheFreeRoom)
{
    FrameReader reader;
    EXPECT_EQ(reader.Append({}), 0u) << "nothing to append";
    Bytes big(70000, 0x2A);
    EXPECT_EQ(reader.Append(big), FrameReader::kCapacity);
    EXPECT_EQ(reader.Append(big), 0u);
    EXPECT_TRUE(reader.FreeSpace().empty());
}

TEST(FrameWriterTest, SealFillsTheLengthOrRefuses)
{
    struct Case {
        size_t payload;
        uint8_t low, high;
    };
    for (Case c :
        { Case { 0, 0x00, 0x00 }, Case { 6, 0x06, 0x00 }, Case { 300, 0x2C, 0x01 }, Case { 0xFFFF, 0xFF, 0xFF } }) {
        OutPacket p(1);
        p.GetWriter().WriteBytes(Bytes(c.payload));
        FrameWriter::Seal(p);
        EXPECT_EQ(p.GetBuffer()[2], c.low) << c.payload;
        EXPECT_EQ(p.GetBuffer()[3], c.high) << c.payload;
    }
    // One byte more than the length field can hold. The low 16 bits of 0x10000 are zero, so
    // without the refusal the frame would pass for an empty one.
    OutPacket tooLong(1);
    tooLong.GetWriter().WriteBytes(Bytes(0x10000));
    EXPECT_THROW(FrameWriter::Seal(tooLong), ProtocolError);
    EXPECT_EQ(tooLong.GetBuffer()[2], 0);
    EXPECT_EQ(tooLong.GetBuffer()[3], 0);
}

} // namespace
} // namespace norvash
