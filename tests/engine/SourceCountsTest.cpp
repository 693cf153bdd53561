// What a source announced and how much of it its data held, as the readers
// report it, and what a conversion makes of that: the result and its notices.
#include "SourceBuilder.h"
#include "StreamOf.h"
#include "TestFiles.h"
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "kvconv/Conversion.h"
#include "kvconv/DocumentFormats.h"
#include "source/SourceLoader.h"
#include "source/Version1Reader.h"
#include "texts/WindowTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::TempDir;
using EndedIn = SourceCounts::EndedIn;

// One body and what its reading should report. The announced numbers come from the count fields in
// the data, the read ones from the records that were found, so the two differ when the data ends
// early.
struct BodyCase {
    std::string name;
    std::string body; // after the six header bytes
    EndedIn endedIn;
    std::uint64_t entriesAnnounced;
    std::uint64_t entriesRead;
    bool lastCommentCut;
    std::uint64_t projectsAnnounced;
    std::uint64_t projectsRead;
};

void PrintTo(const BodyCase& testCase, std::ostream* out) { *out << testCase.name; }

// Cuts a body as if the file had ended after length bytes.
std::string prefix(const std::string& bytes, std::size_t length) { return bytes.substr(0, length); }

// Builds a complete body and cuts it at chosen places. The cuts rely on this layout: a 4-byte
// entry count, the entries, a 4-byte project count, the captions each behind a 4-byte length, and
// a 4-byte default project. An entry has 24 fixed bytes, a 4-byte comment length and the comment.
// A change to that layout must be followed in the offsets here.
std::vector<BodyCase> bodyCases() {
    const Version1Content sample = sampleContent();
    const std::string whole = version1Body(sample);
    // The first entry starts behind the 4-byte entry count. The later offsets add up the sizes of
    // the real records, so they stay right when the sample's comments change length.
    const std::size_t firstEntry = 4;
    const std::size_t secondEntry = firstEntry + entryRecord(sample.entries[0]).size();
    const std::size_t thirdEntry = secondEntry + entryRecord(sample.entries[1]).size();
    const std::size_t projectCount = thirdEntry + entryRecord(sample.entries[2]).size();
    // Skips the 4-byte project count and the first caption's record, so it points at the length
    // field of the second caption. Adding 1 lands inside that length, adding 5 lands one byte into
    // the caption itself.
    const std::size_t secondCaption = projectCount + 4 + projectRecord("Intern").size();
    // A record of negative length holds no project but is no end of the data.
    std::string negativeCaption;
    // No entries, then two announced projects: one of length -1 and "A". The reader must go on to
    // the second record, which gives 2 announced, 1 read and a complete source.
    appendUInt32(negativeCaption, 0);
    appendUInt32(negativeCaption, 2);
    appendInt32(negativeCaption, -1);
    negativeCaption += projectRecord("A");
    appendInt32(negativeCaption, 0);
    Version1Content endless;
    // Two entries follow a count of 0xFFFFFFFF, which would be -1 if it were taken as signed. The
    // case cuts this body after 4 + 2 * 28 = 60 bytes, exactly behind the second entry, so the
    // expected report is 4294967295 announced and 2 read.
    endless.entries = {sample.entries[1], sample.entries[1]};
    endless.entryCount = 0xFFFFFFFFu;
    const std::string endlessBody = version1Body(endless);
    // An empty body is complete, while three bytes of the entry count are a cut. Twelve zero bytes
    // are three zero numbers: no entries, no projects, default project 0. An entry cut in its
    // fixed part is not counted, but one cut in its comment or comment length is, with
    // lastCommentCut set. A cut caption is not counted: 3 announced, 1 read. Once the data has
    // ended, the numbers of later sections stay 0.
    return {
        {"nothing after the header", "", EndedIn::None, 0, 0, false, 0, 0},
        {"twelve zero bytes", std::string(12, '\0'), EndedIn::None, 0, 0, false, 0, 0},
        {"the whole sample", whole, EndedIn::None, 3, 3, false, 3, 3},
        {"bytes after the default project", whole + "xyz", EndedIn::None, 3, 3, false, 3, 3},
        {"a caption of negative length", negativeCaption, EndedIn::None, 0, 0, false, 2, 1},
        {"inside the entry count", prefix(whole, 3), EndedIn::EntryCount, 0, 0, false, 0, 0},
        {"right after the entry count", prefix(whole, 4), EndedIn::Entries, 3, 0, false, 0, 0},
        {"inside the third entry's fixed part", prefix(whole, thirdEntry + 23), EndedIn::Entries, 3,
         2, false, 0, 0},
        {"inside the first entry's comment length", prefix(whole, firstEntry + 24 + 3),
         EndedIn::Entries, 3, 1, true, 0, 0},
        {"inside the first entry's comment", prefix(whole, firstEntry + 24 + 4 + 5),
         EndedIn::Entries, 3, 1, true, 0, 0},
        {"the count's entries, the count taken unsigned", prefix(endlessBody, 4 + 2 * 28),
         EndedIn::Entries, 0xFFFFFFFFu, 2, false, 0, 0},
        {"before the project count", prefix(whole, projectCount), EndedIn::ProjectCount, 3, 3,
         false, 0, 0},
        {"inside the project count", prefix(whole, projectCount + 2), EndedIn::ProjectCount, 3, 3,
         false, 0, 0},
        {"inside the second caption's length", prefix(whole, secondCaption + 1), EndedIn::Projects,
         3, 3, false, 3, 1},
        {"inside the second caption", prefix(whole, secondCaption + 5), EndedIn::Projects, 3, 3,
         false, 3, 1},
        {"before the default project", prefix(whole, whole.size() - 4), EndedIn::DefaultProject, 3,
         3, false, 3, 3},
        {"inside the default project", prefix(whole, whole.size() - 1), EndedIn::DefaultProject, 3,
         3, false, 3, 3},
    };
}

class Version1Counts : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Version1Counts, TellWhereTheDataEnded) {
    const BodyCase& expected = GetParam();
    MemoryStream stream = streamOf(expected.body);
    Store store;
    const SourceReading reading = readVersion1Body(store, stream);
    const SourceCounts& counts = reading.counts;
    EXPECT_EQ(counts.endedIn, expected.endedIn);
    // complete() must agree with endedIn in every case, as it is the short form of the same
    // answer.
    EXPECT_EQ(counts.complete(), expected.endedIn == EndedIn::None);
    EXPECT_EQ(counts.entriesAnnounced, expected.entriesAnnounced);
    EXPECT_EQ(counts.entriesRead, expected.entriesRead);
    // The count has to match what the store received, including an entry whose comment was cut.
    EXPECT_EQ(counts.entriesRead, store.entries.size());
    EXPECT_EQ(counts.lastCommentCut, expected.lastCommentCut);
    EXPECT_EQ(counts.projectsAnnounced, expected.projectsAnnounced);
    EXPECT_EQ(counts.projectsRead, expected.projectsRead);
    // Data that ends is no failure: no recovery.
    EXPECT_FALSE(reading.recovered);
}

// No name generator is passed, because the case names contain spaces and apostrophes, which
// GoogleTest does not allow in test names. The cases are numbered instead, and PrintTo shows the
// text.
INSTANTIATE_TEST_SUITE_P(Bodies, Version1Counts, ::testing::ValuesIn(bodyCases()));

// A file of whole 280-byte records followed by leftOver bytes that do not fill another one. {2,
// 100} gives 660 bytes: two entries and a last record of 100 bytes.
struct LegacyCase {
    std::size_t records;
    std::size_t leftOver;
};

// Read as the file comes and mapped alike: only a short last record is a cut.
TEST(LegacyCounts, AShortLastRecordIsACut) {
    TempDir dir;
    for (const std::uint64_t mappedFrom : {std::uint64_t(0), std::uint64_t(1)}) {
        // Lives for one round of the outer loop, so the setting holds for all the files loaded in
        // it.
        const testing::SmallestMappedSize mapping(mappedFrom);
        // 279 is one byte short of a full record, the longest rest there can be. The files of 5000
        // records, 1,400,000 bytes and more, show that the count also holds for larger inputs.
        for (const LegacyCase& each : std::vector<LegacyCase>{
                 {0, 0}, {0, 1}, {0, 5}, {1, 0}, {2, 100}, {2, 279}, {5000, 0}, {5000, 17}}) {
            // Neither the zero bytes nor the x bytes begin with the signature's first byte, 3, so
            // even the shortest files are read as legacy ones.
            std::string bytes(each.records * 280, '\0');
            bytes += std::string(each.leftOver, 'x');
            testing::writeBytes(dir.file("alt.kvf"), bytes);
            Store store;
            const SourceReading reading = loadSourceFile(store, dir.file("alt.kvf"));
            ASSERT_FALSE(reading.refusal);
            const SourceCounts& counts = reading.counts;
            // Labels a failure with its round, such as "2+279 mapped from 1", since all rounds
            // share the same assertions.
            const std::string name = std::to_string(each.records) + "+" +
                                     std::to_string(each.leftOver) + " mapped from " +
                                     std::to_string(mappedFrom);
            EXPECT_EQ(store.entries.size(), each.records) << name;
            EXPECT_EQ(counts.entriesRead, each.records) << name;
            EXPECT_EQ(counts.bytesOfLastRecord, each.leftOver) << name;
            EXPECT_EQ(counts.endedIn, each.leftOver == 0 ? EndedIn::None : EndedIn::LegacyRecord)
                << name;
        }
    }
}

// The outcome says it: Incomplete, with the line of what was read of what was
// announced; the whole source is Written without a notice.
TEST(ConversionOfACutSource, IsIncompleteWithItsNotice) {
    TempDir dir;
    const std::string whole = version1File(sampleContent());
    testing::writeBytes(dir.file("ganz.kvf"), whole);
    // The body ends with the 4-byte default project, so dropping two bytes leaves half of it.
    // Entries and projects are all read, and only the default project is missing.
    testing::writeBytes(dir.file("kurz.kvf"), whole.substr(0, whole.size() - 2));
    const ConversionOutcome complete = runConversion(dir.file("ganz.kvf"), dir.file("ganz.kvx"));
    EXPECT_EQ(complete.result, ConversionOutcome::Result::Written);
    EXPECT_TRUE(complete.notices.empty());
    EXPECT_TRUE(complete.source.complete());
    const ConversionOutcome cut = runConversion(dir.file("kurz.kvf"), dir.file("kurz.kvx"));
    EXPECT_EQ(cut.result, ConversionOutcome::Result::Incomplete);
    // An incomplete conversion still counts as written: the target exists, and the closing message
    // is the usual one. The cut shows in the result and the notices.
    EXPECT_TRUE(cut.written());
    EXPECT_EQ(cut.source.endedIn, EndedIn::DefaultProject);
    EXPECT_EQ(cut.notices,
              std::vector<std::string>{"Die Quelle endet vorzeitig: das Standardprojekt fehlt."});
    ASSERT_EQ(cut.messages.size(), 1u);
    EXPECT_EQ(cut.messages[0].second, "Konvertierung fertig");
    EXPECT_FALSE(cut.targetReaderGone);
}

// A refused source and a failed one are no document: nothing to tell of one.
TEST(ConversionOfACutSource, NothingWrittenHasNoNotices) {
    TempDir dir;
    testing::writeBytes(dir.file("neu.kvf"), signedHeader(2) + std::string("\x01\x00", 2));
    const ConversionOutcome refused = runConversion(dir.file("neu.kvf"), dir.file("neu.kvx"));
    EXPECT_EQ(refused.result, ConversionOutcome::Result::Refused);
    EXPECT_TRUE(refused.notices.empty());
    // 300 zero bytes are one legacy record and 20 bytes of a second, a cut source that would earn
    // a notice if it were written. The target's folder is never created, so the conversion fails
    // and the notice must not appear.
    testing::writeBytes(dir.file("kurz.kvf"), std::string(300, '\0'));
    const ConversionOutcome failed =
        runConversion(dir.file("kurz.kvf"), dir.file("fehlt/ordner.kvx"));
    EXPECT_EQ(failed.result, ConversionOutcome::Result::Failed);
    EXPECT_TRUE(failed.notices.empty());
}

// A selection of a number the source neither lists nor uses, or of a caption
// none or several of its projects have, refuses the conversion before anything
// is written; one that lets nothing through is said once.
TEST(ConversionOfASelection, RefusesProjectsTheSourceDoesNotHave) {
    TempDir dir;
    Version1Content content = sampleContent();
    // Project -4 is in no list but is used by this entry, which is enough to make it selectable.
    content.entries.push_back({38003.25, 38003.5, -4, "", {}, {}});
    // Past the list, up to project 6, captions are generated.
    content.entries.push_back({38003.25, 38003.5, 6, "", {}, {}});
    // A fourth caption that repeats the second one, so selecting "Kunde" is ambiguous. The list
    // now ends at 4, and the entry of project 6 makes 5 and 6 exist with generated captions.
    content.captions.push_back("Kunde");
    testing::writeBytes(dir.file("zeit.kvf"), version1File(content));
    DocumentOptions options;
    options.format = findDocumentFormat("json");
    struct Case {
        std::vector<std::int32_t> numbers;
        std::vector<std::string> captions;
        std::string refusal; // empty: written
    };
    // Project 5 is accepted although only 6 is used, as the gap is filled. With -5 and 7 both
    // missing, only the first is named. Captions ignore case, so "intern" finds "Intern", but
    // "Project 05" does not stand for "Project 5". A valid number does not make up for an unknown
    // caption. The text "hei\xC3\x9F" ends its literal before "en" because a hex escape takes in
    // every hex digit that follows, and e is one.
    const std::vector<Case> cases = {
        {{1, -4, 3, 4}, {}, ""},
        {{1, -4, -5, 7}, {}, "Die Quelle hat kein Projekt -5."},
        {{5, 6}, {}, ""},
        {{7}, {}, "Die Quelle hat kein Projekt 7."},
        {{}, {"Project 5", "Project 6"}, ""},
        {{}, {"Project 7"}, "Die Quelle hat kein Projekt \xE2\x80\x9EProject 7\xE2\x80\x9C."},
        {{}, {"Project 05"}, "Die Quelle hat kein Projekt \xE2\x80\x9EProject 05\xE2\x80\x9C."},
        {{}, {"Intern", "Urlaub"}, ""},
        {{}, {"intern"}, ""},
        {{},
         {"Kunde"},
         "Mehrere Projekte der Quelle hei\xC3\x9F"
         "en \xE2\x80\x9EKunde\xE2\x80\x9C (Nummern 2 und 4)."},
        {{1}, {"Nix"}, "Die Quelle hat kein Projekt \xE2\x80\x9ENix\xE2\x80\x9C."},
    };
    for (const Case& each : cases) {
        options.projects = each.numbers;
        options.projectCaptions = each.captions;
        // Removes the document of an earlier round, so that the check for its absence below speaks
        // of this round alone. A file that is not there is no error for remove.
        std::filesystem::remove(dir.file("a.json"));
        const ConversionOutcome outcome =
            runConversion(dir.file("zeit.kvf"), dir.file("a.json"), options);
        // For an accepted selection the result is enough; the refusal text is printed only if the
        // expectation fails.
        if (each.refusal.empty()) {
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Written) << outcome.refusal.text;
            continue;
        }
        EXPECT_EQ(outcome.result, ConversionOutcome::Result::Refused);
        EXPECT_EQ(outcome.refusal.reason, Refusal::Reason::ProjectNotInSource);
        EXPECT_EQ(outcome.refusal.text, each.refusal);
        EXPECT_FALSE(std::filesystem::exists(dir.file("a.json")));
    }
    // Project 3 is in the list but no entry belongs to it, so the selection is valid and still
    // lets nothing through. The captions are cleared because the last case left "Nix" there, which
    // would refuse the conversion.
    options.projects = {3};
    options.projectCaptions.clear();
    const ConversionOutcome none = runConversion(dir.file("zeit.kvf"), dir.file("b.json"), options);
    EXPECT_EQ(none.result, ConversionOutcome::Result::Written);
    EXPECT_EQ(none.document.entriesWritten, 0u);
    // Looks only at the last notice, as this one comes after any others.
    EXPECT_EQ(none.notices.back(), "Kein Eintrag entspricht der Auswahl.");
}

// Whatever a format counts as not written as it stands gets its line, in a
// fixed order after the source's own, with the format's extension named.
DocumentCounts writeCountingDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                     DocumentSink& sink) {
    // The single byte is the whole document; the test finds it again in the target file.
    sink.deliver("x", 1);
    // The numbers are made up and differ for each kind of loss, from 1 to 4, so a notice that took
    // the wrong count would show it.
    DocumentCounts counts;
    counts.entriesWritten = 1;
    counts.entriesOfNoListedProject = 1;
    counts.timesWithoutDate = 2;
    counts.replacedCharacters = 3;
    counts.textsCut = 4;
    return counts;
}

TEST(ConversionNotices, OneLineForEachKindInOrder) {
    TempDir dir;
    // The two extra bytes make a short last record, so the source has a notice of its own to stand
    // before those of the format.
    testing::writeBytes(dir.file("alt.kvf"), legacyFile({{38000.25, 38000.5, "a", 0, 0}}) + "xy");
    // The format keeps a pointer to this writer, and the options keep one to the format. Both must
    // stay alive until runConversion returns.
    const DocumentWriter writer{writeCountingDocument};
    const DocumentFormat counting{"test", ".tst", "", "", &writer, false, kTextControlCharacters,
                                  false,  false,  ""};
    DocumentOptions options;
    options.format = &counting;
    const ConversionOutcome outcome =
        runConversion(dir.file("alt.kvf"), dir.file("alt.tst"), options);
    EXPECT_EQ(outcome.result, ConversionOutcome::Result::Incomplete);
    // The whole vector is compared, so a missing, extra or misplaced line fails. The counts of one
    // also check the singular wording.
    EXPECT_EQ(outcome.notices,
              (std::vector<std::string>{
                  "Die Quelle endet vorzeitig: 1 Eintrag gelesen, der letzte Datensatz hat nur 2 "
                  "von 280 Bytes.",
                  "1 Eintrag nicht geschrieben: seine Projektnummer nennt kein Projekt der Quelle, "
                  "und .tst hat f\xC3\xBCr ihn keinen Platz.",
                  "2 Zeiten au\xC3\x9F"
                  "erhalb der Jahre 1 bis 9999 leer geschrieben.",
                  "3 Steuerzeichen durch U+FFFD ersetzt",
                  "4 Texte auf 32767 Zeichen gek\xC3\xBCrzt, mehr fasst eine Zelle nicht."}));
    EXPECT_EQ(testing::readBytes(dir.file("alt.tst")), "x");
}

// Any 32-bit number may be selected; entries of numbers beyond the project
// list are let through by the same rule, without reaching past the list.
TEST(EntryFilterTest, SelectsEveryThirtyTwoBitNumber) {
    DocumentOptions options;
    options.projects = {INT32_MIN, -1, 2, INT32_MAX};
    // The second argument is the length of the project list. Of the four selected numbers only 2
    // lies within it; the others are negative or far beyond.
    const EntryFilter filter(options, 3);
    EXPECT_TRUE(filter.active());
    // Start and end are ordinary times on one day and the same for each call, so the project
    // number alone decides.
    const auto passes = [&filter](std::int32_t project) {
        Entry entry;
        entry.startTime = 38000.5;
        entry.endTime = 38000.75;
        entry.project = project;
        return filter.passes(entry);
    };
    for (const std::int32_t selected : {INT32_MIN, -1, 2, INT32_MAX})
        EXPECT_TRUE(passes(selected)) << selected;
    // Takes the direct neighbours of the selected numbers, including those at both ends of the
    // 32-bit range, where an off-by-one would show.
    for (const std::int32_t other : {INT32_MIN + 1, -2, 0, 1, 3, 4, INT32_MAX - 1})
        EXPECT_FALSE(passes(other)) << other;
    // Without a selection of projects every number passes.
    const EntryFilter dates(DocumentOptions{}, 3);
    EXPECT_FALSE(dates.active());
}

// Counts in the lines are read at a glance: groups of three digits from the
// right, as "1 000 000 Eintr\xC3\xA4ge" and "262 144 von 1 000 000" are written.
TEST(CountTexts, GroupThreeDigitsFromTheRight) {
    // 999 and 1000 lie on either side of the first separator. UINT64_MAX has 20 digits, so its
    // leading group has only two, and its group 073 shows that zeros inside a number must be kept.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0"},
        {999, "999"},
        {1000, "1 000"},
        {28000, "28 000"},
        {262144, "262 144"},
        {1000000, "1 000 000"},
        {UINT64_MAX, "18 446 744 073 709 551 615"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(groupedCount(count), text) << count;
    // One entry takes the singular, and larger counts take the plural with grouped digits.
    EXPECT_EQ(writtenEntriesText(1, "Excel-Arbeitsmappe"),
              "1 Eintrag als Excel-Arbeitsmappe geschrieben.");
    EXPECT_EQ(writtenEntriesText(1000000, "Excel-Arbeitsmappe"),
              "1 000 000 Eintr\xC3\xA4ge als Excel-Arbeitsmappe geschrieben.");
    // The number read comes first, then the number announced; both are grouped.
    EXPECT_EQ(memoryRanOutInEntriesText(262144, 1000000),
              "Der Arbeitsspeicher reichte nicht: 262 144 von 1 000 000 Eintr\xC3\xA4gen gelesen.");
}

} // namespace
} // namespace kvconv
