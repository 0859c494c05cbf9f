// The measurement details after a document's record: what a file holds and
// gives back, what a reader of the record alone sees, damaged trailers, and
// when a trailer is written at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "framework/crc32.h"
#include "framework/headless/headless_host.h"
#include "framework/log.h"
#include "record/details_description.h"
#include "record/details_trailer.h"
#include "record/document_io.h"
#include "record/document_summary.h"
#include "record/export_text.h"
#include "record/settings_block.h"
#include "record/user_details.h"
#include "record/utc_time.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;
using Json = nlohmann::ordered_json;

// The trailer, when there is one, starts at this offset. The record is the 77-byte head that
// HeadOf cuts out plus 24576 bytes after it.
constexpr std::size_t kRecordLength = 24653;

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string ToText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Writes the lowest byte first whatever the byte order of the host: 0x00001000 becomes 00 10 00
// 00. The mask keeps one byte per step before the cast to char.
void PutLE32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A trailer as another program might write it: any magic, length and CRC.
std::string Trailer(const std::string& json, const std::string& head,
                    std::string_view magic = kDetailsMagic) {
    // The layout is magic (8 bytes), JSON length (4), JSON, CRC (4), so the JSON starts at offset
    // 12 and a trailer is 16 bytes longer than its JSON.
    std::string trailer(magic);
    PutLE32(trailer, static_cast<std::uint32_t>(json.size()));
    trailer += json;
    // The CRC of the record's head is the starting value for the CRC of the trailer, which ties a
    // trailer to the record it follows. The argument is computed before PutLE32 appends, so the
    // sum covers magic, length and JSON but not itself.
    PutLE32(trailer, Crc32(trailer, Crc32(head)));
    return trailer;
}

// A document with data in a scope mode and every detail set, unknown keys too.
void FillMeasured(CWQDDoc& doc) {
    FillSettings(doc);
    for (int i = 0; i < kMaxPoints; ++i) {
        // Each point gets its own value, so points that are swapped or shifted on the way through
        // a file show up in a comparison.
        doc.m_dTime[i] = 4.0 * i;
        doc.m_dAverage[i] = 0.001 * i;
    }
    doc.m_nMode = ModeScopePreamp;
    doc.m_dSignalMin = 0.1 + 0.2;  // not a short decimal
    // JSON has no number for infinity or for not-a-number, so these two values test how the
    // details write what a plain JSON number cannot hold.
    doc.m_dSignalMax = std::numeric_limits<double>::infinity();
    doc.m_dBackgroundMin = -std::numeric_limits<double>::quiet_NaN();
    // This is the double just above 1. It needs 17 significant digits in decimal, and with fewer
    // it would come back as 1.0.
    doc.m_dBackgroundMax = std::nextafter(1.0, 2.0);
    MeasurementDetails& details = doc.m_details;
    details.programName = "WQD";
    details.programVersion = "1.0";
    RunDetails& run = details.run.emplace();
    run.started = "2026-12-15T08:00:01Z";
    run.ended = "2026-12-15T08:03:30Z";
    run.device = "ftdi:A800c6Jg";
    run.serialNumber = "A800c6Jg";
    run.revision = 1;
    run.rateIndex = 2;
    run.extTrigger = true;
    run.fallingEdge = true;
    run.pulseHeight = true;
    run.averagesPlanned = 4;
    run.averagesDone = 3;
    run.outcome = kOutcomeFailed;
    run.failure = "The instrument did not answer.";
    // The first interruption has a time at which the instrument came back. The second leaves it
    // empty, which the description words as not back. It falls in average 4, which fits the 3
    // averages done.
    run.interruptions = {
        {"2026-12-15T08:01:10Z", 2, "The bridge A800c6Jg was unplugged.", "2026-12-15T08:01:16Z"},
        {"2026-12-15T08:02:40Z", 4, "The instrument stopped answering.", ""}};
    // In order: the figure's key, the components of the fit, the readout time (none for a tau),
    // the relative error aimed at, the value reached, its standard error, and why the run ended.
    // The empty last field is a target with no such reason recorded.
    run.until = UntilDetails{"tau2", 2, std::nullopt, 0.015, 512.25, 0.1 + 0.2, ""};
    details.SetSeries("light curve", 7);
    // UTF-8 beyond ASCII, quotes, a line break and markup must all come through the JSON escaping
    // unchanged. The notes add a tab and a backslash.
    details.sample = "Blatt 3, dunkeladaptiert \xE2\x80\x94 \"Dienstag\"\n<b>not bold</b>";
    details.operatorName = "R. \xC3\x85str\xC3\xB6m";
    details.notes = "line 1\nline 2\ttab \\ backslash";
    details.fit = Json{{"model", "exp2"}, {"values", {1.5, 2.5}}};
    // Keys the program has no field for are held here in the nesting they had in the file, so
    // "future_run" belongs inside "run" when the details are written again.
    details.kept = Json{{"future", {{"a", 1}}}, {"run", {{"future_run", "kept"}}}};
}

// Gives each test a fresh host, whose messages can be checked, and a directory of its own for
// files. The helpers go through real files: Saved turns a document into the bytes on disk, and
// Open turns bytes back into a document, so a test can alter the bytes in between.
class MeasurementDetailsTest : public ::testing::Test {
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed save
    // is therefore recorded and the read still follows.
    Bytes Saved(CWQDDoc& doc, const std::string& name = "saved.wqd") {
        const std::string path = dir / name;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return ReadBytes(path);
    }
    // The name matters in tests that look at the path afterwards, such as the one that searches
    // the log for "damaged.wqd". Opening twice under one name overwrites the first file.
    std::unique_ptr<CWQDDoc> Open(const Bytes& bytes, const std::string& name = "open.wqd") {
        const std::string path = dir / name;
        WriteBytes(path, bytes);
        return OpenDocumentFile(path);
    }
    Bytes MeasuredImage() {
        CWQDDoc doc;
        FillMeasured(doc);
        return Saved(doc, "measured.wqd");
    }
    Bytes PlainImage() {
        CWQDDoc doc;
        FillSettings(doc);
        return Saved(doc, "plain.wqd");
    }
    // These 77 bytes are what the trailer's CRC starts from, and as many as a settings file holds.
    // The image must be at least that long.
    static std::string HeadOf(const Bytes& image) {
        return std::string(image.begin(), image.begin() + 77);
    }

    HeadlessHost host;
    TempDir dir;
};

TEST_F(MeasurementDetailsTest, EveryDetailAndTheRecordFieldsComeBack) {
    CWQDDoc doc;
    FillMeasured(doc);
    const Bytes image = Saved(doc);
    // Stops the test here if the file is too short, since the next check reads 8 bytes past the
    // record and would run off the end.
    ASSERT_GT(image.size(), kRecordLength + 20);
    EXPECT_EQ(ToText(Bytes(image.begin() + kRecordLength, image.begin() + kRecordLength + 8)),
              "WQDDETL1");

    const auto reopened = Open(image);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(reopened->m_strDetailsProblem, "");
    // DetailsJson takes the document as well, because the "record" part of the JSON holds fields
    // of the document itself, such as m_nMode. In ordered_json the order of keys counts in a
    // comparison, so this also checks that the order is kept.
    EXPECT_EQ(DetailsJson(reopened->m_details, *reopened), DetailsJson(doc.m_details, doc));
    ASSERT_TRUE(reopened->m_details.run);
    EXPECT_EQ(*reopened->m_details.run, *doc.m_details.run);
    EXPECT_EQ(reopened->m_details.series, doc.m_details.series);
    EXPECT_EQ(reopened->m_details.sample, doc.m_details.sample);
    EXPECT_EQ(reopened->m_details.operatorName, doc.m_details.operatorName);
    EXPECT_EQ(reopened->m_details.notes, doc.m_details.notes);
    ASSERT_TRUE(reopened->m_details.fit);
    EXPECT_EQ(reopened->m_details.fit->Get(), doc.m_details.fit->Get());
    // The record's fields the layout has no room for, bit for bit, the sign
    // of a not-a-number value included.
    EXPECT_EQ(reopened->m_nMode, ModeScopePreamp);
    // Comparing bit patterns is stricter than ==, which takes 0.0 and -0.0 as equal. The
    // not-a-number value below is checked by kind and sign instead, so its other bits are left
    // open.
    EXPECT_EQ(Bits(reopened->m_dSignalMin), Bits(doc.m_dSignalMin));
    EXPECT_EQ(Bits(reopened->m_dSignalMax), Bits(doc.m_dSignalMax));
    EXPECT_TRUE(std::isnan(reopened->m_dBackgroundMin));
    EXPECT_TRUE(std::signbit(reopened->m_dBackgroundMin));
    EXPECT_EQ(Bits(reopened->m_dBackgroundMax), Bits(doc.m_dBackgroundMax));
    // Saved again unchanged, the file is the same byte for byte.
    EXPECT_EQ(Saved(*reopened, "again.wqd"), image);
}

TEST_F(MeasurementDetailsTest, UnknownKeysSurviveAnEditAndASave) {
    // What a newer program might write: keys of its own at the top, inside
    // the run and inside the series, and a mode this one knows.
    const Bytes plain = PlainImage();
    // "paused" is not one of the outcomes the program has constants for, and the start time has a
    // fraction and an offset. Both have to come back as the text they are, without being brought
    // into the program's own form.
    const std::string json =
        R"({"program":{"name":"WQD","version":"3.1","build":"x"},)"
        R"("run":{"started":"2027-01-02T03:04:05.250+01:00","outcome":"paused","cooling":-20,)"
        R"("interruptions":[{"lost":"2027-01-02T03:05:00Z","average":1,"cable":"usb"}]},)"
        R"("series":{"name":"s","step":2,"of":9},"record":{"m_nMode":1},)"
        R"("sample":"leaf","plates":[1,2,{"deep":null}]})";
    // The trailer is built on the head of the plain record, so its CRC matches once it is put
    // behind that same record.
    Bytes image = plain;
    const std::string trailer = Trailer(json, HeadOf(plain));
    image.insert(image.end(), trailer.begin(), trailer.end());

    auto doc = Open(image);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_strDetailsProblem, "");
    EXPECT_EQ(doc->m_nMode, ModeBackground);
    ASSERT_TRUE(doc->m_details.run);
    EXPECT_EQ(doc->m_details.run->outcome, "paused");
    std::string error;
    // The braces give sample, operator and notes in that order. The sample replaces "leaf", the
    // operator is new, and the notes stay empty.
    ASSERT_TRUE(TakeUserDetails(*doc, {"leaf 2", "me", ""}, error)) << error;
    const auto again = Open(Saved(*doc, "edited.wqd"), "edited-open.wqd");
    ASSERT_TRUE(again);

    const Json written = DetailsJson(again->m_details, *again);
    EXPECT_EQ(written["sample"], "leaf 2");
    EXPECT_EQ(written["operator"], "me");
    EXPECT_EQ(written["program"]["build"], "x");
    // The edit does not stamp this program's own version over the one in the file.
    EXPECT_EQ(written["program"]["version"], "3.1");
    EXPECT_EQ(written["run"]["cooling"], -20);
    EXPECT_EQ(written["run"]["interruptions"],
              Json::parse(R"([{"lost":"2027-01-02T03:05:00Z","average":1,"cable":"usb"}])"));
    EXPECT_EQ(written["run"]["started"], "2027-01-02T03:04:05.250+01:00");
    EXPECT_EQ(written["series"]["of"], 9);
    EXPECT_EQ(written["plates"], Json::parse(R"([1,2,{"deep":null}])"));
    EXPECT_EQ(written["record"]["m_nMode"], ModeBackground);
}

TEST_F(MeasurementDetailsTest, TheRecordAloneReadsAsTheRecordOfTheWholeFile) {
    // A reader of the 24653-byte layout takes the first 24653 bytes and
    // nothing more; it gets what a document without details holds.
    const Bytes image = MeasuredImage();
    const Bytes prefix(image.begin(), image.begin() + kRecordLength);
    CWQDDoc doc;
    FillMeasured(doc);
    doc.DropDetails();
    // Equal bytes here mean that having details changes nothing within the first 24653 bytes; they
    // add only what comes after.
    EXPECT_EQ(prefix, Saved(doc, "record-only.wqd"));

    const auto whole = Open(image, "whole.wqd");
    const auto alone = Open(prefix, "alone.wqd");
    ASSERT_TRUE(whole);
    ASSERT_TRUE(alone);
    EXPECT_EQ(SettingsBlock::Of(*whole).DocumentHead(), SettingsBlock::Of(*alone).DocumentHead());
    for (int i = 0; i < kMaxPoints; ++i) {
        // ASSERT ends the test at the first point that differs, instead of reporting a failure for
        // each of the points and curves that follow.
        ASSERT_EQ(Bits(whole->m_dTime[i]), Bits(alone->m_dTime[i])) << i;
        ASSERT_EQ(Bits(whole->m_dAverage[i]), Bits(alone->m_dAverage[i])) << i;
        for (int row = 0; row < kMaxCurves; ++row) {
            ASSERT_EQ(Bits(whole->m_dCurve[row][i]), Bits(alone->m_dCurve[row][i]));
        }
    }
    // Without the details, the mode and ranges are those of the layout alone.
    EXPECT_EQ(alone->m_nMode, ModeNormal);
    // The same field is infinity in the measured document, so that value can come from the trailer
    // alone.
    EXPECT_EQ(alone->m_dSignalMax, 0.0);
    EXPECT_TRUE(alone->m_details.IsEmpty());
}

TEST_F(MeasurementDetailsTest, NoTrailerWithoutDetailsAndNoneAddedToAnOldFile) {
    auto fresh = NewDocument();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(Saved(*fresh, "new.wqd").size(), kRecordLength);

    // An older document, saved again, stays as it was.
    const Bytes old = PlainImage();
    auto reopened = Open(old, "old.wqd");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Saved(*reopened, "old-again.wqd"), old);
    // The user's words give it a trailer of the words and the program alone,
    // without a mode or ranges that nobody measured; removing them all takes
    // it away.
    std::string error;
    ASSERT_TRUE(TakeUserDetails(*reopened, {"", "", "dark"}, error));
    EXPECT_TRUE(reopened->IsModified());
    const Bytes noted = Saved(*reopened, "old-noted.wqd");
    // Sixteen bytes are the trailer without its JSON, so a longer file has some JSON, and the
    // iterators of the next line stay in order.
    ASSERT_GT(noted.size(), kRecordLength + 16);
    // Skips the magic and the length (8 + 4 bytes) and leaves out the 4 bytes of the CRC, which
    // leaves the bare JSON.
    const Json written = Json::parse(noted.begin() + kRecordLength + 12, noted.end() - 4);
    // The two keys are "program" and "notes". The empty sample and operator are left out rather
    // than written as empty text.
    EXPECT_EQ(written.size(), 2u) << written.dump();
    EXPECT_EQ(written["program"]["name"], "WQD");
    EXPECT_EQ(written["notes"], "dark");
    const auto noteOpened = Open(noted, "old-noted-open.wqd");
    ASSERT_TRUE(noteOpened);
    // A trailer read without a "record" part must not gain one at the next save, or the bytes
    // compared below would differ.
    EXPECT_FALSE(noteOpened->m_details.CarryRecordFields());
    EXPECT_EQ(Saved(*noteOpened, "old-noted-again.wqd"), noted);
    // The program's name does not count as a detail worth a trailer by itself: with the three
    // texts empty, the file is the old one again.
    ASSERT_TRUE(TakeUserDetails(*reopened, {"", "", ""}, error));
    EXPECT_EQ(Saved(*reopened, "old-unnoted.wqd"), old);
}

TEST_F(MeasurementDetailsTest, SettingsFilesAndTextExportDoNotCarryThem) {
    CWQDDoc measured;
    FillMeasured(measured);
    // Filled just like the first document and then stripped of its details, so that a difference
    // in the outputs could come only from the details.
    CWQDDoc plain;
    FillMeasured(plain);
    plain.DropDetails();
    ASSERT_TRUE(measured.SaveSettingsFile(dir / "measured.wqs"));
    ASSERT_TRUE(plain.SaveSettingsFile(dir / "plain.wqs"));
    EXPECT_EQ(ReadBytes(dir / "measured.wqs").size(), 77u);
    EXPECT_EQ(ReadBytes(dir / "measured.wqs"), ReadBytes(dir / "plain.wqs"));
    EXPECT_EQ(BuildExportText(measured), BuildExportText(plain));
}

TEST_F(MeasurementDetailsTest, BytesAfterTheTrailerAreIgnored) {
    // What an interrupted in-place save can leave: the new file, then the
    // tail of a longer old one.
    Bytes image = MeasuredImage();
    const Bytes oldTail = ToBytes("the end of an older, longer trailer");
    // The length field tells where the trailer ends, not the end of the file, so the extra bytes
    // play no part in the CRC.
    image.insert(image.end(), oldTail.begin(), oldTail.end());
    const auto doc = Open(image);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_strDetailsProblem, "");
    EXPECT_EQ(doc->m_details.sample.substr(0, 5), "Blatt");
}

// One way to damage a file. The tail is a function because it depends on the head of the record
// and on a good trailer, which exist only once the test runs. It returns all the bytes to put
// after the record.
struct DamagedCase {
    const char* name;
    std::function<std::string(const std::string& head, const std::string& goodTrailer)> tail;
    std::string problem;  // a part of the problem reported
};

// Works on a copy, so the good trailer stays whole for the next case. It overwrites as many bytes
// as it is given and keeps the length; offset 8 with four bytes replaces the length field. The CRC
// is left as it was.
std::string Replaced(std::string bytes, std::size_t at, std::string_view with) {
    bytes.replace(at, with.size(), with);
    return bytes;
}

TEST_F(MeasurementDetailsTest, ADamagedTrailerOpensTheDocumentWithANote) {
    const Bytes plain = PlainImage();
    // The JSON is 37 bytes long and the trailer 53. Cutting at 12 leaves magic and length, and
    // cutting at 20 leaves 8 bytes of JSON. The JSON sets a mode, so a trailer that was partly
    // applied could show in m_nMode.
    const std::string good = Trailer(R"({"sample":"s","record":{"m_nMode":2}})", HeadOf(plain));
    std::string deep;
    // Opens one bracket more than the limit allows. The line after the loop closes them all, so
    // the text is valid JSON and is refused for its depth alone.
    for (int i = 0; i < kMaxDetailsDepth + 1; ++i) {
        deep += '[';
    }
    deep = R"({"x":)" + deep + std::string(kMaxDetailsDepth + 1, ']') + "}";
    std::string otherHead = HeadOf(plain);
    // A trailer made from this head is sound in itself. Only the starting value of its CRC is
    // wrong for the record it is put behind.
    otherHead[20] ^= 1;  // another record's m_nPulses

    // Cases made with Trailer and the true head have a matching CRC, so they reach the checks of
    // the JSON; those made with Replaced keep the old CRC. Length bytes 00 10 00 00 mean 4096,
    // past the end but within the limit. Bytes 01 00 10 00 mean 1048577, one over 1 MiB, and that
    // is reported before the missing bytes are. A "t" at offset 15 turns "sample" into "stmple",
    // still valid JSON, so the checksum has to catch it.
    const DamagedCase cases[] = {
        {"a few bytes", [](auto&, auto&) { return std::string("WQD"); }, "too few"},
        {"header only", [](auto&, auto& t) { return t.substr(0, 12); }, "end before"},
        {"cut in the JSON", [](auto&, auto& t) { return t.substr(0, 20); }, "end before"},
        {"cut before the CRC", [](auto&, auto& t) { return t.substr(0, t.size() - 2); },
         "end before"},
        {"length past the end",
         [](auto&, auto& t) { return Replaced(t, 8, std::string("\x00\x10\x00\x00", 4)); },
         "end before"},
        {"length over 1 MiB",
         [](auto&, auto& t) { return Replaced(t, 8, std::string("\x01\x00\x10\x00", 4)); },
         "longer than 1 MiB"},
        {"wrong magic", [](auto&, auto& t) { return Replaced(t, 0, "WQDXETL1"); },
         "not measurement details"},
        {"a newer layout", [](auto&, auto& t) { return Replaced(t, 0, "WQDDETL2"); },
         "of a newer layout than this program reads"},
        {"plain text after the record",
         [](auto&, auto&) { return std::string("notes typed into the file by hand\n"); },
         "not measurement details"},
        {"a flipped bit", [](auto&, auto& t) { return Replaced(t, 15, "t"); }, "checksum"},
        {"the trailer of another record",
         [&otherHead](auto&, auto&) { return Trailer(R"({"record":{"m_nMode":2}})", otherHead); },
         "checksum"},
        {"not JSON", [](auto& h, auto&) { return Trailer("{\"sample\":", h); }, "not valid JSON"},
        {"not UTF-8", [](auto& h, auto&) { return Trailer("{\"sample\":\"\xFF\"}", h); },
         "not valid JSON"},
        {"too deep", [&deep](auto& h, auto&) { return Trailer(deep, h); }, "nested deeper"},
        {"not an object", [](auto& h, auto&) { return Trailer("[1,2]", h); }, "not a JSON object"},
        {"a sample that is not text", [](auto& h, auto&) { return Trailer(R"({"sample":5})", h); },
         "sample is not text"},
        {"a mode out of range",
         [](auto& h, auto&) { return Trailer(R"({"record":{"m_nMode":7}})", h); },
         "record.m_nMode is not an integer from 0 to 3"},
        {"a huge average count",
         [](auto& h, auto&) {
             // The number is 2^64 - 1, the largest unsigned 64-bit value. Narrowed to a signed
             // integer without a range check it would turn into -1.
             return Trailer(R"({"run":{"averages_done":18446744073709551615}})", h);
         },
         "run.averages_done"},
        {"interruptions that are not a list",
         [](auto& h, auto&) {
             // The value has the shape of a single entry, but it is not inside a list. It is
             // refused rather than taken as a list of one.
             return Trailer(R"({"run":{"interruptions":{"lost":"2027-01-02T03:05:00Z"}}})", h);
         },
         "run.interruptions is not a list of objects"},
        {"an interruption that is not an object",
         [](auto& h, auto&) { return Trailer(R"({"run":{"interruptions":[{},"lost"]}})", h); },
         "run.interruptions is not a list of objects"},
        {"an interruption at average 0",
         [](auto& h, auto&) {
             // The first entry is valid, so the problem has to name the second one. The index in
             // the message counts from 0.
             return Trailer(R"({"run":{"interruptions":[{"average":1},{"average":0}]}})", h);
         },
         "run.interruptions[1].average is not an integer from 1 to 10"},
        {"an interruption whose reason is not text",
         [](auto& h, auto&) { return Trailer(R"({"run":{"interruptions":[{"reason":5}]}})", h); },
         "run.interruptions[0].reason is not text"},
        {"a range that is not a number",
         [](auto& h, auto&) { return Trailer(R"({"record":{"m_dSignalMin":"big"}})", h); },
         "record.m_dSignalMin is not a number"},
        {"a fit that is not an object", [](auto& h, auto&) { return Trailer(R"({"fit":[1]})", h); },
         "fit is not an object"},
        {"a target that is not an object",
         [](auto& h, auto&) { return Trailer(R"({"run":{"until":"tau1:2%"}})", h); },
         "run.until is not an object"},
        {"a target's figure that is not text",
         [](auto& h, auto&) { return Trailer(R"({"run":{"until":{"figure":1}}})", h); },
         "run.until.figure is not text"},
        {"a live fit of four components",
         [](auto& h, auto&) { return Trailer(R"({"run":{"until":{"components":4}}})", h); },
         "run.until.components is not an integer from 0 to 3"},
        {"a target that is not a number",
         [](auto& h, auto&) { return Trailer(R"({"run":{"until":{"relative_se":"2%"}}})", h); },
         "run.until.relative_se is not a number"},
        {"a figure reached that is not a number",
         [](auto& h, auto&) { return Trailer(R"({"run":{"until":{"value":[512]}}})", h); },
         "run.until.value is not a number"},
        {"a key twice",
         [](auto& h, auto&) { return Trailer(R"({"sample":"a","notes":"n","sample":"b"})", h); },
         "hold the key sample twice"},
        {"a key twice within",
         [](auto& h, auto&) {
             // The nested list and its objects come between the two "outcome" keys, so the check
             // must still know the keys of "run" after it has left the inner levels. A parsed
             // object holds one value per key, so a repeat can be seen only while the text is
             // being read.
             return Trailer(R"({"run":{"outcome":"completed","x":[{"a":1,"b":2}],)"
                            R"("outcome":"failed"}})",
                            h);
         },
         "hold the key run.outcome twice"},
        {"a long key twice, with a control character",
         [](auto& h, auto&) {
             // The doubled backslash puts a JSON escape into the text, which decodes to one
             // control character. The key is then 101 characters long. The message shows the first
             // 64, the control character as \x1b and 63 times k, and ends the key with an
             // ellipsis.
             const std::string key = "\\u001b" + std::string(100, 'k');
             return Trailer("{\"" + key + "\":1,\"" + key + "\":2}", h);
         },
         "hold the key \\x1b" + std::string(63, 'k') + "\u2026 twice"},
        {"a key twice in an object of a list",
         [](auto& h, auto&) { return Trailer(R"({"fit":{"c":[{"tau":1,"tau":2}]}})", h); },
         "hold the key fit.c.tau twice"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = plain;
        const std::string tail = c.tail(HeadOf(plain), good);
        image.insert(image.end(), tail.begin(), tail.end());
        std::ostringstream log;
        SetLogStream(&log);
        const auto doc = Open(image, "damaged.wqd");
        // The log stream belongs to this pass of the loop, so it is taken off before an ASSERT can
        // leave the test and destroy it.
        SetLogStream(nullptr);

        ASSERT_TRUE(doc);
        // The problem goes to the document and to the log, and no message is put before the user.
        EXPECT_TRUE(host.Messages().empty());
        EXPECT_NE(doc->m_strDetailsProblem.find(c.problem), std::string::npos)
            << doc->m_strDetailsProblem;
        // Details are taken whole or not at all: the case with "sample" twice also has sound
        // notes, and those are dropped too.
        EXPECT_TRUE(doc->m_details.IsEmpty());
        EXPECT_EQ(doc->m_nMode, ModeNormal);
        EXPECT_EQ(doc->m_nPoints, 100);
        EXPECT_NE(log.str().find("damaged.wqd: The measurement details could not be read: " +
                                 doc->m_strDetailsProblem),
                  std::string::npos)
            << log.str();
        // The listing judges the file as opening it does.
        EXPECT_EQ(ReadDocumentSummary(dir / "damaged.wqd").detailsProblem,
                  doc->m_strDetailsProblem);
        // Saved without details of its own, the bytes it could not read stay.
        EXPECT_EQ(Saved(*doc, "damaged-again.wqd"), image);
    }
}

TEST_F(MeasurementDetailsTest, TheUsersWordsReplaceAnUnreadableTrailerOnlyWhenAsked) {
    Bytes image = PlainImage();
    // The magic has the known letters with another last digit, so this counts as a newer layout
    // and not as stray text.
    const Bytes junk = ToBytes("WQDDETL9 from somewhere else");
    image.insert(image.end(), junk.begin(), junk.end());
    auto doc = Open(image);
    ASSERT_TRUE(doc);
    std::string error;
    // Kept: the words are refused, the same words are no change, and the
    // bytes go back as they were.
    EXPECT_FALSE(TakeUserDetails(*doc, {"leaf", "", ""}, error));
    EXPECT_EQ(error,
              "The measurement details could not be read: the measurement details are of a newer "
              "layout than this program reads. They are kept as they are.");
    // An unreadable trailer leaves the three texts empty, so empty words equal what the document
    // holds. The call succeeds without touching anything.
    EXPECT_TRUE(TakeUserDetails(*doc, {"", "", ""}, error));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Saved(*doc, "kept.wqd"), image);

    // With Replace the unread bytes are given up, and the next save writes a trailer of the user's
    // words in their place.
    ASSERT_TRUE(TakeUserDetails(*doc, {"leaf", "", ""}, error, UnreadDetails::Replace));
    EXPECT_TRUE(doc->IsModified());
    const auto again = Open(Saved(*doc, "noted.wqd"), "noted-open.wqd");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_strDetailsProblem, "");
    EXPECT_EQ(again->m_details.sample, "leaf");
    EXPECT_EQ(again->m_details.programName, "WQD");
    EXPECT_FALSE(again->m_details.CarryRecordFields());
}

TEST_F(MeasurementDetailsTest, UserTextMustBeUtf8AndFitTheFile) {
    CWQDDoc doc;
    std::string error;
    // The single byte E9 is an accented letter in Latin-1, but in UTF-8 it starts a sequence whose
    // further bytes are absent here.
    EXPECT_FALSE(TakeUserDetails(doc, {"caf\xE9", "", ""}, error));
    EXPECT_EQ(error, "The sample, operator and notes must be UTF-8 text.");
    // The notes alone are as long as the whole limit, so the JSON around them takes the details
    // over it.
    EXPECT_FALSE(TakeUserDetails(doc, {"", "", std::string(kMaxDetailsBytes, 'n')}, error));
    EXPECT_EQ(error, "The measurement details would be longer than 1 MiB.");
    // A refused call leaves the document as it was: neither the texts nor the modified flag have
    // changed.
    EXPECT_TRUE(doc.m_details.IsEmpty());
    EXPECT_FALSE(doc.IsModified());
    // The same words again change nothing.
    ASSERT_TRUE(TakeUserDetails(doc, {"a", "b", "c"}, error));
    // Clears the flag set by the first call, so that the check below judges the second call alone.
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(TakeUserDetails(doc, {"a", "b", "c"}, error));
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace

namespace {

// The value of the line with that label, "" when there is none.
std::string LineOf(const std::vector<DetailLine>& lines, const std::string& label) {
    // Returns the first match. A missing line and a line with an empty value look the same to the
    // caller, and the tests below use "" to say that a line is absent.
    for (const auto& [name, value] : lines) {
        if (name == label) {
            return value;
        }
    }
    return "";
}

TEST(DetailsDescriptionTest, TellsHowTheRunEndedAndWhatItRanWith) {
    CWQDDoc doc;
    EXPECT_TRUE(DescribeDetails(doc).empty());
    doc.m_nMode = ModeBackground;
    doc.m_dSignalMin = 0.456;
    doc.m_dSignalMax = 0.87;
    doc.m_dBackgroundMin = 0.03;
    doc.m_dBackgroundMax = 0.41;
    RunDetails& run = doc.m_details.run.emplace();
    run.averagesPlanned = 4;
    run.averagesDone = 2;
    run.extTrigger = true;
    run.fallingEdge = true;
    // An outcome without wording of its own, such as "paused", is shown as it stands. The failure
    // text is set anew for each case, since all cases share one run.
    const struct {
        const char* outcome;
        const char* failure;
        const char* text;
    } cases[] = {
        {kOutcomeCompleted, "", "Completed"},
        {kOutcomeStopped, "", "Stopped after 2 of 4 averages"},
        {kOutcomeFailed, "The instrument did not answer.",
         "Failed after 2 of 4 averages: The instrument did not answer."},
        {kOutcomeRunning, "", "Still running when saved"},
        {kOutcomePrecise, "", "Precise enough after 2 of 4 averages"},
        {"paused", "", "paused"},
    };
    for (const auto& c : cases) {
        run.outcome = c.outcome;
        run.failure = c.failure;
        EXPECT_EQ(LineOf(DescribeDetails(doc), "Outcome"), c.text) << c.outcome;
    }
    const auto lines = DescribeDetails(doc);
    EXPECT_EQ(LineOf(lines, "Mode"), "Background compensation");
    // Ranges are held as fractions and shown as whole percents: 0.456 is 45.6 % and becomes 46%.
    EXPECT_EQ(LineOf(lines, "Signal range"), "46% to 87%");
    EXPECT_EQ(LineOf(lines, "Background range"), "3% to 41%");
    EXPECT_EQ(LineOf(lines, "Trigger"), "external, falling edge");
    EXPECT_EQ(LineOf(lines, "Revision"), "unknown");
    EXPECT_EQ(LineOf(lines, "Sampling period"), "");
    EXPECT_EQ(LineOf(lines, "Instrument lost"), "");
    run.interruptions = {
        {"2026-12-15T08:01:10Z", 2, "The bridge A800c6Jg was unplugged.", "2026-12-15T08:01:16Z"}};
    // The time shown is local time, so the expected text is made with the same conversion and does
    // not depend on the time zone of the machine.
    EXPECT_EQ(LineOf(DescribeDetails(doc), "Instrument lost"),
              "at average 2, " + LocalTimeOfTimestamp("2026-12-15T08:01:10Z") +
                  ": The bridge A800c6Jg was unplugged. Back at " +
                  LocalTimeOfTimestamp("2026-12-15T08:01:16Z") + ".");
    run.interruptions[0].back.clear();
    EXPECT_THAT(LineOf(DescribeDetails(doc), "Instrument lost"), ::testing::EndsWith(" Not back."));
    doc.m_nMode = ModeScopeIntegrator;
    run.rateIndex = 3;
    // The same label gave no line above, where the mode was background compensation and no rate
    // had been set.
    EXPECT_EQ(LineOf(DescribeDetails(doc), "Sampling period"), "10 us");

    EXPECT_EQ(LineOf(DescribeDetails(doc), "Stop when precise"), "");
    // The percentage in brackets is the error divided by the value: 9.1 / 512.3 gives 1.8 %. A
    // missing value is told as "no value", and an empty reason adds nothing at the end. A figure
    // whose key is not known, like "amplitude1", is shown by its key and its target without the
    // value, as its unit cannot be told.
    const struct {
        UntilDetails until;
        const char* text;
    } targets[] = {
        {{"tau1", 2, std::nullopt, 0.02, 512.3, 9.1, kUntilPrecise},
         "τ1 of a fit of 2 components to 2 %: 512 ± 9 µs (1.8 %), precise"},
        {{"beta", 1, std::nullopt, 0.01, 0.7123, 0.0123, kUntilAveragesDone},
         "β of a stretched exponential to 1 %: 0.712 ± 0.012 (1.7 %), averages done"},
        {{"readout", 0, 1000.0, 0.005, std::nullopt, std::nullopt, ""},
         "average at 1000 µs to 0.5 %: no value"},
        {{"amplitude1", 1, std::nullopt, 0.03, 1.0, 0.01, ""}, "amplitude1 to 3 %"},
    };
    for (const auto& c : targets) {
        run.until = c.until;
        EXPECT_EQ(LineOf(DescribeDetails(doc), "Stop when precise"), c.text);
    }
}

}  // namespace
