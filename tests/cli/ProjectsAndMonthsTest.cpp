// End-to-end: choosing projects by caption and months on kvconv-cli's command
// line, the listing of a source's projects and one file per project and month.
#include "ChildProcess.h"
#include "SourceBuilder.h"
#include "TestFiles.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/SplitConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The environment variable KVCONV_CLI overrides the path compiled in, so the same tests can drive
// another build. Later tests also read its mere presence as the sign of such a build and leave out
// the steps that need a POSIX shell, the timesheet or pdftotext.
const std::string kCli = std::getenv("KVCONV_CLI") ? std::getenv("KVCONV_CLI") : KVCONV_CLI_PATH;

using kvconv::testing::ChildResult;
using kvconv::testing::runChild;
using kvconv::testsupport::Version1Content;
using kvconv::testsupport::version1File;

// Days as the source counts them: 44927 is Sunday, 1 January 2023.
constexpr double kJanuary1 = 44927;
// Times are fractions of a day, so 9 * kHour is 0.375, nine in the morning, and is added to a
// whole day number.
constexpr double kHour = 1.0 / 24;

// A freelancer's quarter: two clients of one caption, one whose caption no file system takes
// as it is, one without entries, and an entry without a project.
Version1Content quarter() {
    // Captions and comments go in as single bytes (\xE4) and are expected back as UTF-8
    // (\xC3\xA4), so the conversion of the encoding is tested along the way.
    Version1Content content;
    // The literal is broken after \xE4 because a hex escape takes in every hex digit that follows,
    // and the c of "ckerei" is one. A project's number is its place in this list counted from one:
    // the two "Kunde" are 2 and 3, "Leer" is 5.
    content.captions = {"B\xE4"
                        "ckerei M\xFC"
                        "ller GmbH",
                        "Kunde", "Kunde", "A/B: C*?", "Leer"};
    // Start, end, project number and comment come first in each entry, and project 0 means none.
    // Days are offsets from 1 January: + 31 is 1 February, + 45 is 15 February, + 60 is 2 March.
    // Changing one changes kTable, the month cases and the split's file names with it. The
    // comments must stay distinct, since commentsOf() knows the entries by them.
    content.entries = {
        {kJanuary1 + 9 + 9 * kHour, kJanuary1 + 9 + 12.5 * kHour, 1, "Januar", {}, {}},
        {kJanuary1 + 60 + 8 * kHour, kJanuary1 + 60 + 10 * kHour, 1, "M\xE4rz", {}, {}},
        {kJanuary1 + 63 + 10 * kHour, kJanuary1 + 63 + 11 * kHour, 2, "zwei", {}, {}},
        {kJanuary1 + 64 + 10 * kHour, kJanuary1 + 64 + 11.25 * kHour, 3, "drei", {}, {}},
        {kJanuary1 + 31 + 14 * kHour, kJanuary1 + 31 + 15 * kHour, 4, "vier", {}, {}},
        {kJanuary1 + 45 + 14 * kHour, kJanuary1 + 45 + 14.5 * kHour, 0, "ohne", {}, {}},
    };
    return content;
}

// The CSV document's rows without the header: the text between ";"s of each.
std::vector<std::string> rowsOf(const std::string& csv) {
    // Splits at line feeds without regard to quotes, so a comment holding a line break would count
    // as two rows; the ones used here hold none. An empty text, as from a run that wrote nothing,
    // gives no rows.
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line); // the header
    // getline leaves the carriage return of a CRLF line end in place, so a blank line may arrive
    // as a lone "\r" and is dropped as well.
    while (std::getline(lines, line))
        if (!line.empty() && line != "\r")
            rows.push_back(line);
    return rows;
}

// The comments of the rows, which tell the entries apart here.
std::set<std::string> commentsOf(const std::string& csv) {
    // A comment counts where it begins a field, plain after ";" or quoted after a quotation mark,
    // so the same letters in the middle of a field do not match. The set forgets order and
    // repetition: it tells which entries were written, not how often.
    std::set<std::string> comments;
    for (const std::string& row : rowsOf(csv))
        for (const char* comment : {"Januar", "M\xC3\xA4rz", "zwei", "drei", "vier", "ohne"})
            if (row.find(std::string(";") + comment) != std::string::npos ||
                row.find(std::string("\"") + comment) != std::string::npos)
                comments.insert(comment);
    return comments;
}

// GoogleTest builds a new fixture for each test, so every test starts with a folder of its own and
// a freshly written q.kvf, and files left by one test cannot reach another.
class ProjectsAndMonths : public ::testing::Test {
protected:
    void SetUp() override { kvconv::testing::writeBytes(path("q.kvf"), version1File(quarter())); }
    std::string path(const std::string& name) const { return m_dir.file(name); }
    std::string read(const std::string& name) const {
        return kvconv::testing::readBytes(path(name));
    }
    // The comments of the entries a CSV conversion with these options writes; the run's
    // result in `result`.
    std::set<std::string> selected(const std::vector<std::string>& options, ChildResult& result) {
        // Source and target follow the options, as the command line wants them. The result goes
        // out by reference because the return value is taken by the comments; callers look at
        // `result` after this call.
        std::vector<std::string> arguments = options;
        arguments.push_back(path("q.kvf"));
        arguments.push_back(path("z.csv"));
        // Without this, a run that writes nothing would be judged by the z.csv of the case before
        // it.
        std::remove(path("z.csv").c_str());
        result = runChild(kCli, arguments);
        return commentsOf(read("z.csv"));
    }

    kvconv::testing::TempDir m_dir;
};

// Expected byte for byte, column widths and decimal commas included. Row 0 collects the entry
// without a project. Row 1 adds 3.5 hours in January and 2 in March to 5,50 and spans the first
// and last day of both. A project without entries still has its row, with dashes for the days.
const std::string kTable = "Nr.  Eintr\xC3\xA4ge  Erster Tag  Letzter Tag  Stunden  Projekt\n"
                           "  0         1  15.02.2023  15.02.2023      0,50  (ohne Projekt)\n"
                           "  1         2  10.01.2023  02.03.2023      5,50  B\xC3\xA4"
                           "ckerei M\xC3\xBCller GmbH\n"
                           "  2         1  05.03.2023  05.03.2023      1,00  Kunde\n"
                           "  3         1  06.03.2023  06.03.2023      1,25  Kunde\n"
                           "  4         1  01.02.2023  01.02.2023      1,00  A/B: C*?\n"
                           "  5         0  -           -               0,00  Leer\n";

TEST_F(ProjectsAndMonths, ListsTheProjectsOfASource) {
    const ChildResult listed = runChild(kCli, {"--list-projects", path("q.kvf")});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, kTable);
    EXPECT_EQ(listed.err, "");
    // Projects are listed from standard input too; a call with a target is a wrong one.
    const ChildResult wrong = runChild(kCli, {"--list-projects", path("q.kvf"), path("z.csv")});
    // The exit codes tell the failures apart: 64 for a wrong call, 1 for a source that is refused,
    // as below, and 2 for one that does not exist.
    EXPECT_EQ(wrong.exitCode, 64);
    EXPECT_EQ(wrong.err, "Erwartet: kvconv-cli --list-projects QUELLE\nHilfe: kvconv-cli --help\n");
    // The length is given because the last byte is a NUL, at which a string made from the bare
    // literal would end, one byte short.
    kvconv::testing::writeBytes(path("kaputt.kvf"), std::string("\x03kvf\x09\x00", 6));
    const ChildResult refused = runChild(kCli, {"--list-projects", path("kaputt.kvf")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err, "");
    const ChildResult missing = runChild(kCli, {"--list-projects", path("fehlt.kvf")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
}

TEST_F(ProjectsAndMonths, ProjectsAreChosenByNumberOrCaption) {
    struct Case {
        std::vector<std::string> options;
        std::set<std::string> comments;
    };
    // Number 0 picks the entries without a project. "Leer" exists but has no entries, so its run
    // succeeds with an empty selection; the exit code 0 checked in the loop is what sets it apart
    // from an unknown project.
    const std::vector<Case> cases = {
        {{"--project=1"}, {"Januar", "M\xC3\xA4rz"}},
        {{"--project=B\xC3\xA4"
          "ckerei M\xC3\xBCller GmbH"},
         {"Januar", "M\xC3\xA4rz"}},
        // Letter case of A to Z plays no part where no caption is the same exactly.
        {{"--project", "B\xC3\xA4"
                       "CKEREI M\xC3\xBCLLER gmbh"},
         {"Januar", "M\xC3\xA4rz"}},
        {{"--project=A/B: C*?", "--project=0"}, {"vier", "ohne"}},
        // Numbers and captions together, one project named twice.
        {{"--project=2", "--project=3", "--project=2"}, {"zwei", "drei"}},
        {{"--project=Leer"}, {}},
    };
    for (const Case& each : cases) {
        ChildResult result;
        EXPECT_EQ(selected(each.options, result), each.comments) << each.options[0];
        EXPECT_EQ(result.exitCode, 0) << each.options[0] << result.err;
    }
}

TEST_F(ProjectsAndMonths, UnknownOrAmbiguousProjectsAreWrongCallsThatListTheProjects) {
    struct Case {
        std::string option;
        std::string line;
    };
    // "kunde" equals no caption exactly, so the comparison without letter case applies and finds 2
    // and 3, just as "Kunde" does exactly; the message repeats the spelling of the call. 9 and -1
    // are read as numbers, not captions, and so stand without quotation marks.
    const std::vector<Case> cases = {
        {"--project=Kunde", "Mehrere Projekte der Quelle hei\xC3\x9F"
                            "en \xE2\x80\x9EKunde\xE2\x80\x9C (Nummern 2 und 3)."},
        {"--project=kunde", "Mehrere Projekte der Quelle hei\xC3\x9F"
                            "en \xE2\x80\x9Ekunde\xE2\x80\x9C (Nummern 2 und 3)."},
        {"--project=Nix", "Die Quelle hat kein Projekt \xE2\x80\x9ENix\xE2\x80\x9C."},
        // Not even the caption's first part is taken for it.
        {"--project=B\xC3\xA4"
         "ckerei",
         "Die Quelle hat kein Projekt \xE2\x80\x9E"
         "B\xC3\xA4"
         "ckerei\xE2\x80\x9C."},
        {"--project=9", "Die Quelle hat kein Projekt 9."},
        {"--project=-1", "Die Quelle hat kein Projekt -1."},
    };
    for (const Case& each : cases) {
        ChildResult result;
        // The empty set comes from z.csv not being there: selected() removed it and the refused
        // run must not make it.
        EXPECT_EQ(selected({each.option}, result), std::set<std::string>{}) << each.option;
        EXPECT_EQ(result.exitCode, 64) << each.option;
        EXPECT_EQ(result.out, "") << each.option;
        // Standard error is compared whole: the reason, then the same table --list-projects
        // prints, then the pointer to the help.
        EXPECT_EQ(result.err, each.line + "\nDie Projekte der Quelle:\n" + kTable +
                                  "Hilfe: kvconv-cli --help\n")
            << each.option;
        // Needed beside the empty set above, because a CSV file holding just its header would also
        // yield no comments.
        EXPECT_TRUE(read("z.csv").empty()) << "nothing is written for " << each.option;
    }
    // From standard input the source cannot be read a second time for the table.
    if (std::getenv("KVCONV_CLI") != nullptr)
        return; // a POSIX shell drives this one
    // The shell is there for the redirection, and the two dashes take the places of source and
    // target. Path and program stand in single quotes, so neither may contain one. The expected
    // message is the one for a named file without the table.
    const ChildResult piped =
        runChild("/bin/sh", {"-c", "'" + kCli + "' --project=Nix - - < '" + path("q.kvf") + "'"});
    EXPECT_EQ(piped.exitCode, 64);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, "Die Quelle hat kein Projekt \xE2\x80\x9ENix\xE2\x80\x9C.\n"
                         "Hilfe: kvconv-cli --help\n");
}

// In a batch each source is checked on its own: one that lacks the project is refused in its
// line, the others are converted.
TEST_F(ProjectsAndMonths, EachSourceOfABatchIsCheckedOnItsOwn) {
    // With a single caption in the list, the numbers 2 to 4 of the copied entries would point past
    // its end, so they are all moved to project 1. That includes the entry that had no project,
    // which is why six comments are expected at the end.
    Version1Content other = quarter();
    other.captions = {"Andere"};
    for (auto& entry : other.entries)
        entry.project = 1;
    kvconv::testing::writeBytes(path("andere.kvf"), version1File(other));
    // "Kunde (Projekt 2)" is how --split tells the two clients apart in file names. It is no
    // caption of the source, so it is not found as one.
    const ChildResult batch =
        runChild(kCli, {"-q", "-f", "csv", "--project=Kunde (Projekt 2)", "--project=1", "-o",
                        path("aus"), path("q.kvf"), path("andere.kvf")});
    // In a batch the unknown project belongs to a source and ends in 1, where the same mistake in
    // a single conversion is a wrong call with 64.
    EXPECT_EQ(batch.exitCode, 1);
    // Searched for instead of compared whole, so that what the run says of the other source does
    // not matter here.
    EXPECT_NE(batch.err.find(path("q.kvf") + ": Die Quelle hat kein Projekt \xE2\x80\x9E"
                                             "Kunde (Projekt 2)\xE2\x80\x9C.\n"),
              std::string::npos)
        << batch.err;
    const ChildResult fine = runChild(
        kCli, {"-q", "-f", "csv", "--project=Andere", "-o", path("aus"), path("andere.kvf")});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(commentsOf(read("aus/andere.csv")).size(), 6u);
}

TEST_F(ProjectsAndMonths, MonthsAndGermanDatesChooseTheEntries) {
    struct Case {
        std::vector<std::string> options;
        std::set<std::string> comments;
    };
    // Both ends of a range count, and a range may name one month twice. A month without entries is
    // no error. --to takes in its whole last day: "zwei" begins at ten on 5 March and is still
    // chosen by --to=5.3.2023. In the last case the days leave "vier" and "ohne", and the project
    // then drops "ohne".
    const std::vector<Case> cases = {
        {{"--month=2023-03"}, {"M\xC3\xA4rz", "zwei", "drei"}},
        {{"--month=2023-02"}, {"vier", "ohne"}},
        {{"--month=2023-01..2023-02"}, {"Januar", "vier", "ohne"}},
        {{"--month=2023-02..2023-02"}, {"vier", "ohne"}},
        {{"--month=2022-12"}, {}},
        {{"--from=15.02.2023", "--to=5.3.2023"}, {"ohne", "M\xC3\xA4rz", "zwei"}},
        {{"--from=2023-02-15", "--to=2023-03-05"}, {"ohne", "M\xC3\xA4rz", "zwei"}},
        {{"--from=01.02.2023", "--to=28.02.2023", "--project=4"}, {"vier"}},
    };
    for (const Case& each : cases) {
        ChildResult result;
        EXPECT_EQ(selected(each.options, result), each.comments) << each.options[0];
        EXPECT_EQ(result.exitCode, 0) << each.options[0] << result.err;
    }
}

TEST_F(ProjectsAndMonths, RefusedDaysAndMonthsSayWhatIsTaken) {
    struct Case {
        std::vector<std::string> options;
        std::string line;
    };
    // This hint goes with text that has neither form of a date. A well-formed date whose day the
    // month lacks gets another message, which names the month and offers --month for it.
    const std::string forms = " (erwartet JJJJ-MM-TT oder TT.MM.JJJJ)";
    // Two-digit years and dates without a year are refused rather than completed. A backward range
    // of months is an error of its own, not an empty selection, and --month cannot be combined
    // with --from or --to.
    const std::vector<Case> cases = {
        {{"--to=2023-02-31"},
         "Ung\xC3\xBCltiges Datum: 2023-02-31 (diesen Tag hat der Februar 2023 nicht; "
         "--month=2023-02 w\xC3\xA4hlt den ganzen Monat)"},
        {{"--from=31.04.2023"},
         "Ung\xC3\xBCltiges Datum: 31.04.2023 (diesen Tag hat der April 2023 nicht; "
         "--month=2023-04 w\xC3\xA4hlt den ganzen Monat)"},
        {{"--from=29.02.2024"}, ""}, // a leap year: taken
        {{"--from=2023/03/01"}, "Ung\xC3\xBCltiges Datum: 2023/03/01" + forms},
        {{"--from=01.03.23"}, "Ung\xC3\xBCltiges Datum: 01.03.23" + forms},
        {{"--from=1.3."}, "Ung\xC3\xBCltiges Datum: 1.3." + forms},
        {{"--to=März"}, "Ung\xC3\xBCltiges Datum: M\xC3\xA4rz" + forms},
        {{"--month=2023-13"},
         "Ung\xC3\xBCltiger Monat: 2023-13 (erwartet JJJJ-MM oder JJJJ-MM..JJJJ-MM)"},
        {{"--month=03.2023"},
         "Ung\xC3\xBCltiger Monat: 03.2023 (erwartet JJJJ-MM oder JJJJ-MM..JJJJ-MM)"},
        {{"--month=2023-03..2023-01"},
         "Ung\xC3\xBCltiger Monat: 2023-03..2023-01 (der erste Monat liegt nach dem letzten)"},
        {{"--month=2023-03", "--from=2023-03-02"},
         "--month und --from/--to schlie\xC3\x9F"
         "en einander aus"},
    };
    for (const Case& each : cases) {
        std::vector<std::string> arguments = each.options;
        arguments.push_back(path("q.kvf"));
        arguments.push_back(path("z.csv"));
        const ChildResult result = runChild(kCli, arguments);
        // An empty expected line marks the case that must be accepted. 29.02.2024 is a real day,
        // and though the entries all lie before it, a conversion that selects nothing still ends
        // in 0.
        if (each.line.empty()) {
            EXPECT_EQ(result.exitCode, 0) << each.options[0];
            continue;
        }
        EXPECT_EQ(result.exitCode, 64) << each.options[0];
        EXPECT_EQ(result.err, each.line + "\nHilfe: kvconv-cli --help\n") << each.options[0];
    }
}

TEST_F(ProjectsAndMonths, SplitWritesOneFilePerProjectAndMonthNamedForSending) {
    const ChildResult result =
        runChild(kCli, {"--split", "-f", "csv", "-o", path("aus"), path("q.kvf")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The order is that of the printed list: by project number from 0 up, then by month, not by
    // name. The two "Kunde" in March would share one name and so carry their numbers. Project 5
    // has no entries and gets no file. In "A/B: C*?" four characters become underscores, which
    // gives "A_B_ C__".
    const std::vector<std::pair<std::string, std::set<std::string>>> expected = {
        {"Zeiten 2023-02 ohne Projekt.csv", {"ohne"}},
        {"Zeiten 2023-01 B\xC3\xA4"
         "ckerei M\xC3\xBC"
         "ller GmbH.csv",
         {"Januar"}},
        {"Zeiten 2023-03 B\xC3\xA4"
         "ckerei M\xC3\xBC"
         "ller GmbH.csv",
         {"M\xC3\xA4rz"}},
        {"Zeiten 2023-03 Kunde (Projekt 2).csv", {"zwei"}},
        {"Zeiten 2023-03 Kunde (Projekt 3).csv", {"drei"}},
        {"Zeiten 2023-02 A_B_ C__.csv", {"vier"}},
    };
    // The sentence counts entries over the whole split, and the path of each file follows on a
    // line of its own. The loop appends them in the expected order, so the comparison after it
    // checks the order too.
    std::string listed = "Konvertierung fertig: 6 Eintr\xC3\xA4ge als CSV-Tabelle nach " +
                         path("aus") + " geschrieben.\n";
    for (const auto& [name, comments] : expected) {
        listed += path("aus") + "/" + name + "\n";
        EXPECT_EQ(commentsOf(read("aus/" + name)), comments) << name;
    }
    EXPECT_EQ(result.out, listed);
    // Reading the expected names cannot reveal a file too many, such as one for the empty project;
    // counting what lies in the folder does.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(path("aus")))
        ++files;
    EXPECT_EQ(files, expected.size());

    // Wrong calls of --split.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"--split", path("q.kvf"), path("z.pdf")},
             {"--split", "-o", path("x"), path("q.kvf"), path("q.kvf")}}) {
        const ChildResult call = runChild(kCli, wrong);
        EXPECT_EQ(call.exitCode, 64);
    }

    // The timesheet's names, with a selection of a month and a project by caption; another
    // build (the Windows one) may have no timesheet.
    if (std::getenv("KVCONV_CLI") != nullptr)
        return;
    // The number added for a file name is not accepted as part of a caption in a split either, and
    // here, with a single source, that is a wrong call.
    const ChildResult pdf =
        runChild(kCli, {"--split", "--month=2023-03", "--project=Kunde (Projekt 2)", "-o",
                        path("pdf"), path("q.kvf")});
    EXPECT_EQ(pdf.exitCode, 64);
    const ChildResult march = runChild(
        kCli, {"--split", "--month=2023-03", "-f", "pdf", "-q", "-o", path("pdf"), path("q.kvf")});
    EXPECT_EQ(march.exitCode, 0) << march.err;
    // -q drops the closing sentence but not the paths, so a script can still read which files were
    // made.
    EXPECT_EQ(march.out, path("pdf") +
                             "/Stundennachweis 2023-03 B\xC3\xA4"
                             "ckerei M\xC3\xBCller GmbH.pdf\n" +
                             path("pdf") + "/Stundennachweis 2023-03 Kunde (Projekt 2).pdf\n" +
                             path("pdf") + "/Stundennachweis 2023-03 Kunde (Projekt 3).pdf\n");
    // These five bytes open a PDF file, so the check shows that a document was written and not
    // another format under that name.
    EXPECT_EQ(read("pdf/Stundennachweis 2023-03 Kunde (Projekt 2).pdf").substr(0, 5), "%PDF-");
}

// The billing options reach the timesheet, which says in its head how it billed.
TEST_F(ProjectsAndMonths, RoundingAndRateReachTheTimesheet) {
    // std::system gives 0 when the shell finds pdftotext. GTEST_SKIP also leaves the test, so
    // nothing below runs without it.
    if (std::getenv("KVCONV_CLI") != nullptr ||
        std::system("command -v pdftotext > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the Linux program and pdftotext read the timesheet";
    // Converts with the given options and returns the timesheet's text. Both calls use n.pdf and
    // n.txt, so the text is read before the next run replaces them. The checks inside are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    const auto text = [this](const std::vector<std::string>& options) {
        std::vector<std::string> arguments = options;
        arguments.push_back(path("q.kvf"));
        arguments.push_back(path("n.pdf"));
        EXPECT_EQ(runChild(kCli, arguments).exitCode, 0);
        // The temporary folder's name holds no quote.
        EXPECT_EQ(
            std::system(("pdftotext '" + path("n.pdf") + "' '" + path("n.txt") + "'").c_str()), 0);
        return read("n.txt");
    };
    // The one entry of project 4 lasts exactly an hour, four times 15 minutes, so rounding changes
    // nothing about it. What is tested is that the head names the rounding and the rate, not a
    // rounded sum.
    const std::string billed = text({"--round=15:auf", "--rate=85,50", "--project=4"});
    EXPECT_NE(billed.find("Abrechnung:"), std::string::npos) << billed;
    EXPECT_NE(billed.find("15 Minuten aufgerundet"), std::string::npos) << billed;
    EXPECT_NE(billed.find("85,50"), std::string::npos) << billed;
    // The counter-check: without billing options the word is absent, so finding it above is due to
    // the options.
    const std::string plain = text({"--project=4"});
    EXPECT_EQ(plain.find("Abrechnung:"), std::string::npos) << plain;
}

// What a file name of a split may hold: what both systems take, made from any caption.
TEST(SplitFileNames, HostileCaptionsBecomeSafeNames) {
    // The result is dereferenced at once, so the table must hold a format named "pdf".
    const kvconv::DocumentFormat& pdf = *kvconv::findDocumentFormat("pdf");
    const kvconv::CalendarMonth march{2023, 3};
    struct Case {
        std::string caption;
        std::string name;
    };
    const std::string head = "Stundennachweis 2023-03 ";
    // "../../etc/passwd" loses its leading dots, then each slash becomes an underscore:
    // "_.._etc_passwd". Runs of spaces shrink to one, spaces and dots at the end go, and a caption
    // of which nothing remains becomes "_". A direction mark is three bytes long but is replaced
    // as one character, by a single underscore.
    const std::vector<Case> cases = {
        {"B\xC3\xA4"
         "ckerei M\xC3\xBCller GmbH",
         head + "B\xC3\xA4"
                "ckerei M\xC3\xBCller GmbH.pdf"},
        {"../../etc/passwd", head + "_.._etc_passwd.pdf"},
        {"C:\\Windows\\win.ini", head + "C__Windows_win.ini.pdf"},
        {"a*b?c\"d<e>f|g", head + "a_b_c_d_e_f_g.pdf"},
        {"Zeile\neins\tzwei\x7F", head + "Zeile_eins_zwei_.pdf"},
        {"  viele    Leer  zeichen ...  ", head + "viele Leer zeichen.pdf"},
        {"...", head + "_.pdf"},
        {"", head + "_.pdf"},
        // A direction mark would show the name as ending in another extension.
        {"Rechnung\xE2\x80\xAE"
         "fdp.exe",
         head + "Rechnung_fdp.exe.pdf"},
        {"\xE2\x81\xA6x\xE2\x81\xA9", head + "_x_.pdf"},
        {"NUL", head + "NUL.pdf"}, // no device name: the head comes first
    };
    for (const Case& each : cases)
        EXPECT_EQ(kvconv::splitFileName(pdf, march, each.caption), each.name) << each.caption;
    // Long captions give way to the month and the extension, cut between characters.
    const std::string longName = kvconv::splitFileName(pdf, march, std::string(300, '\xC3') + "x");
    EXPECT_LE(longName.size(), kvconv::kMaxFileNameBytes);
    std::string umlauts;
    // 150 umlauts of two bytes make 300 bytes of well-formed text.
    for (int count = 0; count < 150; ++count)
        umlauts += "\xC3\xBC";
    const std::string cut = kvconv::splitFileName(pdf, march, umlauts);
    EXPECT_LE(cut.size(), kvconv::kMaxFileNameBytes);
    // A cut through the middle of a character would leave a lone \xC3 before ".pdf". The whole
    // umlaut there shows that the cut fell between two, and the next check that the month survived
    // it.
    EXPECT_TRUE(cut.ends_with("\xC3\xBC.pdf")) << cut;
    EXPECT_TRUE(cut.starts_with(head));
    // Device names of Windows, in any case and with any extension, and names ending in a dot.
    const std::vector<Case> names = {
        {"CON", "CON_"},       {"con.txt", "con_.txt"}, {"Com1.pdf", "Com1_.pdf"},
        {"LPT9", "LPT9_"},     {"AUX .x", "AUX _.x"},   {"CONSOLE.pdf", "CONSOLE.pdf"},
        {"COM10", "COM10"},    {"name.", "name"},       {" name ", "name"},
        {".hidden", "hidden"}, {"\x01", "_"},           {"", "_"},
    };
    for (const Case& each : names)
        EXPECT_EQ(kvconv::safeFileName(each.caption), each.name) << each.caption;
}

} // namespace
