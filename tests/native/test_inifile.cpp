#include "framework/Classes.h"
#include "framework/IniFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test works on real files in a directory of its own.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "inifile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name = "Bathyra.ini") const { return (dir_ / name).string(); }

    void Put(const std::string& content) const { std::ofstream(Path(), std::ios::binary) << content; }
    std::string Get() const {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }
    void ExpectWriteFails(vcl::TIniFile& ini, const std::string& section, const std::string& key,
                          const std::string& value) const {
        try {
            ini.WriteString(section, key, value);
            ADD_FAILURE() << "write succeeded";
        } catch (const vcl::EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.FileName());
        }
    }

    fs::path dir_;
};

struct Lookup {
    const char* section;
    const char* key;
    const char* expected;  // the default is "dflt"
};

TEST_F(IniFileTest, ReadFollowsTheProfileRules) {
    Put("; settings\r\n"
        "Left=1\r\n"  // before any section: belongs to none
        "[ System ]\r\n"
        "  left  =  5  \r\n"
        "Baud Rate=\r\n"
        "Path=a=b\r\n"
        "Dup=first\r\n"
        "Dup=second\r\n"
        "bare\r\n"
        ";Com Port=3\r\n"
        "Q1=\"200\"\r\n"
        "Q2= '4800 ' \r\n"
        "Q3=\"x'\r\n"
        "Q4=\"\r\n"
        "Q5=\"\"\"\r\n"
        "[other]\n"
        "Top=9\n"
        "[SYSTEM]\r\n"
        "Top=7\r\n");
    const Lookup cases[] = {
        {"system", "LEFT", "5"},                                     // case and blanks ignored
        {" System ", " Left ", "5"},                                 // caller's names trimmed too
        {"System", "Baud Rate", ""},                                 // present but empty
        {"System", "Path", "a=b"},                                   // split at the first '='
        {"System", "Dup", "first"},     {"System", "bare", "dflt"},  // a line without '=' is no key
        {"System", "Com Port", "dflt"},                              // commented out
        {"System", "Top", "dflt"},                                   // a later section of the same name is not read
        {"System", "Q1", "200"},                                     // matching quotes dropped
        {"System", "Q2", "4800 "},                                   // blanks inside them kept
        {"System", "Q3", "\"x'"},                                    // quotes that do not match stay
        {"System", "Q4", "\""},         {"System", "Q5", "\""},      // one pair only
        {"Other", "top", "9"},          {"Missing", "Left", "dflt"}, {"System", "Missing", "dflt"},
    };
    vcl::TIniFile ini(Path());
    for (const Lookup& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected);
    }
}

TEST_F(IniFileTest, ReadAcceptsEveryLineEndAndALeadingBom) {
    const char* files[] = {
        "[System]\r\nLeft=3\r\nTop=4\r\n",
        "[System]\nLeft=3\nTop=4",
        "[System]\rLeft=3\rTop=4\r",
        "[System]\r\nLeft=3\nTop=4\r",
        "\xEF\xBB\xBF[System]\r\nLeft=3\r\nTop=4\r\n",
    };
    vcl::TIniFile ini(Path());
    for (const char* content : files) {
        SCOPED_TRACE(content);
        Put(content);
        EXPECT_EQ(ini.ReadString("System", "Left", "x"), "3");
        EXPECT_EQ(ini.ReadString("System", "Top", "x"), "4");
    }
}

TEST_F(IniFileTest, MissingOrUnreadableFileGivesTheDefault) {
    EXPECT_EQ(vcl::TIniFile(Path()).ReadString("System", "Left", "100"), "100");
    fs::create_directory(Path("dir.ini"));
    EXPECT_EQ(vcl::TIniFile(Path("dir.ini")).ReadString("System", "Left", "100"), "100");
}

TEST_F(IniFileTest, NewFileListsKeysInTheOrderWritten) {
    vcl::TIniFile ini(Path());
    ini.WriteString("System", "Left", "10");
    ini.WriteString("System", "Top", "20");
    ini.WriteString("System", "Baud Rate", "4800");
    ini.WriteString("System", "Com Port", "1");
    EXPECT_EQ(Get(), "[System]\r\nLeft=10\r\nTop=20\r\nBaud Rate=4800\r\nCom Port=1\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Bathyra.ini"});

    ini.WriteString("system", "TOP", "21");
    EXPECT_EQ(Get(), "[System]\r\nLeft=10\r\nTop=21\r\nBaud Rate=4800\r\nCom Port=1\r\n");
}

TEST_F(IniFileTest, WriteKeepsAllOtherContentByteForByte) {
    Put("\xEF\xBB\xBF; settings\n"
        "\n"
        "[Other]\r\n"
        " a = 1 \r\n"
        "\r\n"
        "[System]\r"
        "Left=5\n"
        "Dup=first\r\n"
        "Dup=second\r\n"
        "junk line\r\n"
        "; note\r\n"
        "\r\n"
        "[Empty]\r\n"
        "; nothing here\r\n"
        "[Tail]\r\n"
        "x=1");
    vcl::TIniFile ini(Path());
    ini.WriteString("System", "Top", "7");    // after the section's last key line
    ini.WriteString("System", "LEFT", "6");   // replaced in place, spelling kept
    ini.WriteString("System", "dup", "new");  // the first of two is the one read
    ini.WriteString("Empty", "k", "v");       // a section without keys: after its header
    ini.WriteString("New", "k", "v");         // a new section at the end
    EXPECT_EQ(Get(),
              "\xEF\xBB\xBF; settings\n"
              "\n"
              "[Other]\r\n"
              " a = 1 \r\n"
              "\r\n"
              "[System]\r"
              "Left=6\r\n"
              "Dup=new\r\n"
              "Dup=second\r\n"
              "Top=7\r\n"
              "junk line\r\n"
              "; note\r\n"
              "\r\n"
              "[Empty]\r\n"
              "k=v\r\n"
              "; nothing here\r\n"
              "[Tail]\r\n"
              "x=1\r\n"
              "[New]\r\n"
              "k=v\r\n");
}

TEST_F(IniFileTest, ValuesAreWrittenVerbatimAndReadTrimmed) {
    vcl::TIniFile ini(Path());
    ini.WriteString("System", "Baud Rate", " 4800 ");
    ini.WriteString("System", "Com Port", "");
    ini.WriteString("System", "Expr", "a=b;c");
    EXPECT_EQ(Get(), "[System]\r\nBaud Rate= 4800 \r\nCom Port=\r\nExpr=a=b;c\r\n");
    EXPECT_EQ(ini.ReadString("System", "Baud Rate", "x"), "4800");
    EXPECT_EQ(ini.ReadString("System", "Com Port", "x"), "");
    EXPECT_EQ(ini.ReadString("System", "Expr", "x"), "a=b;c");
}

struct Unstorable {
    const char* section;
    const char* key;
    const char* value;
};

TEST_F(IniFileTest, TextThatWouldChangeTheFileStructureIsRefused) {
    const Unstorable cases[] = {
        {"System", "Com Port", "1\r\n[Evil]\r\nx=1"},
        {"System", "Com Port", "1\nLeft=-5000"},
        {"System", "Com Port", "1\r"},
        {"System", "Left\r\nTop", "1"},
        {"Sys\ntem", "Left", "1"},
        {"System", "a=b", "1"},
        {"System", "[Other]", "1"},
        {"System", ";Left", "1"},
    };
    const std::string before = "[System]\r\nCom Port=2\r\n";
    Put(before);
    vcl::TIniFile ini(Path());
    for (const Unstorable& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
        ExpectWriteFails(ini, c.section, c.key, c.value);
        EXPECT_EQ(Get(), before);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"Bathyra.ini"});
}

TEST_F(IniFileTest, FailedWriteWhenTheDirectoryIsMissingCreatesNothing) {
    vcl::TIniFile ini(Path("missing/Bathyra.ini"));
    ExpectWriteFails(ini, "System", "Left", "1");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(IniFileTest, FailedWriteOverADirectoryLeavesItAlone) {
    fs::create_directory(Path());
    vcl::TIniFile ini(Path());
    ExpectWriteFails(ini, "System", "Left", "1");
    EXPECT_TRUE(fs::is_directory(Path()));
    EXPECT_TRUE(fs::is_empty(Path()));
    EXPECT_EQ(Entries(), std::vector<std::string>{"Bathyra.ini"});
}

TEST_F(IniFileTest, AReadOnlyFileIsNotReplaced) {
    const std::string content = "[System]\r\nLeft=1\r\n";
    Put(content);
    fs::permissions(Path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    vcl::TIniFile ini(Path());
    ExpectWriteFails(ini, "System", "Left", "2");
    EXPECT_EQ(Get(), content);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Bathyra.ini"});
    ini.WriteString("System", "Left", "1");  // unchanged content needs no write
}

// Limits the size of any file this process writes, which makes the write of
// the temporary file come up short.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int);
};

TEST_F(IniFileTest, ShortWriteKeepsTheOldFileAndRemovesTheTemporary) {
    const std::string before = "[System]\r\nLeft=5\r\n";
    Put(before);
    vcl::TIniFile ini(Path());
    std::string message;
    {
        FileSizeLimit limit(before.size());
        try {
            ini.WriteString("System", "Baud Rate", "115200");
        } catch (const vcl::EIniFileException& e) {
            message = e.what();
        }
    }
    EXPECT_EQ(message, "Unable to write to " + Path());
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Bathyra.ini"});
}

TEST_F(IniFileTest, UnchangedContentIsNotRewritten) {
    vcl::TIniFile ini(Path());
    ini.WriteString("System", "Left", "5");
    struct stat first {
    }, second{}, third{};
    ASSERT_EQ(stat(Path().c_str(), &first), 0);
    ini.WriteString("SYSTEM", "left", "5");
    ASSERT_EQ(stat(Path().c_str(), &second), 0);
    ini.WriteString("System", "Left", "6");
    ASSERT_EQ(stat(Path().c_str(), &third), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_NE(first.st_ino, third.st_ino);  // replaced by rename, not rewritten in place
}

}  // namespace
