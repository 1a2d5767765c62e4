// trayout in-process, with a stand-in for the system's CD-ROM devices: which devices it opens and
// asks to eject, in which order and how often, and what -v says about it.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "platform/cdrom.h"
#include "platform/eject.h"
#include "trayout.h"

namespace {

// The devices of the stand-in, and what was done to them.
struct Devices {
    std::vector<std::string> listed{};                        // as the system lists them
    std::set<std::string> unopenable{};                       // names that do not open
    std::map<std::string, std::deque<EjectReply>> replies{};  // by name; ejected once they run out
    std::vector<std::string> calls{};                         // "open NAME", "eject NAME", "close NAME"
    std::vector<std::string> open{};                          // by handle
};
Devices gDevices;

}  // namespace

std::vector<std::string> CdromDeviceNames(const char*) { return gDevices.listed; }

int OpenCdromDevice(const std::string& name) {
    gDevices.calls.push_back("open " + name);
    if (gDevices.unopenable.count(name)) {
        return -1;
    }
    gDevices.open.push_back(name);
    return static_cast<int>(gDevices.open.size() - 1);
}

EjectReply SendEject(int device) {
    const std::string& name = gDevices.open.at(device);
    gDevices.calls.push_back("eject " + name);
    std::deque<EjectReply>& replies = gDevices.replies[name];
    if (replies.empty()) {
        return EjectReply::kEjected;
    }
    EjectReply reply = replies.front();
    replies.pop_front();
    return reply;
}

void CloseCdromDevice(int device) { gDevices.calls.push_back("close " + gDevices.open.at(device)); }

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome RunWith(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "trayout");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    Outcome outcome{};
    outcome.err = CaptureConsole(kStderr, [&] {
        outcome.out = CaptureStdout([&] { outcome.status = RunTrayout(static_cast<int>(argv.size()), argv.data()); });
    });
    return outcome;
}

// Each device opened, asked once and closed.
std::vector<std::string> Ejected(const std::vector<std::string>& names) {
    std::vector<std::string> calls;
    for (const std::string& name : names) {
        calls.insert(calls.end(), {"open " + name, "eject " + name, "close " + name});
    }
    return calls;
}

class TrayoutTest : public testing::Test {
protected:
    void SetUp() override { gDevices = {.listed = {"sr0", "sr1"}}; }
};

TEST_F(TrayoutTest, ChoosesTheDevicesByItsArgumentsInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> listed;
        std::vector<std::string> ejected;
    };
    const Case cases[] = {
        {{}, {"sr0", "sr1"}, {"sr0", "sr1"}},               // every listed drive, quietly
        {{}, {}, {}},                                       // no drives: nothing
        {{"hdc", "/dev/sr1"}, {"sr0", "sr1"}, {"hdc", "/dev/sr1"}},
        {{"hdc", "-a"}, {"sr0", "sr1"}, {"sr0", "sr1"}},    // -a after a name: all again
        {{"-a", "hdc"}, {"sr0", "sr1"}, {"hdc"}},           // a name after -a: only the names
        {{"-all"}, {"sr0", "sr1"}, {"-all"}},               // options match exactly
    };
    for (const Case& c : cases) {
        gDevices = {.listed = c.listed};
        Outcome outcome = RunWith(c.arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(gDevices.calls, Ejected(c.ejected)) << testing::PrintToString(c.arguments);
    }
}

TEST_F(TrayoutTest, VerboseSaysWhatItDid) {
    EXPECT_EQ(RunWith({"-v"}).out, "Eject sr0 ... done\nEject sr1 ... done\n");
    // a device that does not open leaves its line open and is passed over
    gDevices.unopenable = {"-x"};
    Outcome outcome = RunWith({"-v", "-x", "sr1"});
    EXPECT_EQ(outcome.out, "Eject -x .Eject sr1 ... done\n");
    EXPECT_EQ(outcome.status, 0);
}

TEST_F(TrayoutTest, ARefusalIsAskedAgainElevenTimesInAll) {
    using enum EjectReply;
    struct Case {
        const char* name;
        std::deque<EjectReply> replies;
        size_t requests;
        std::string said;
    };
    const Case cases[] = {
        {"ten refusals, then ejected", std::deque<EjectReply>(10, kRefused), 11, "Eject sr0 ... done\n"},
        {"eleven refusals", std::deque<EjectReply>(12, kRefused), 11, "Eject sr0 ... failure\n. done\n"},
        {"another error", {kRefused, kFailed}, 2, "Eject sr0 ... failure\n. done\n"},
    };
    for (const Case& c : cases) {
        gDevices = {.listed = {"sr0"}, .replies = {{"sr0", c.replies}}};
        Outcome outcome = RunWith({"-v"});
        EXPECT_EQ(outcome.out, c.said) << c.name;
        EXPECT_EQ(outcome.status, 0) << c.name;
        std::vector<std::string> calls = {"open sr0"};
        calls.insert(calls.end(), c.requests, "eject sr0");
        calls.push_back("close sr0");
        EXPECT_EQ(gDevices.calls, calls) << c.name;
    }
}

TEST_F(TrayoutTest, QuestionMarkShowsTheUsageAndEjectsNothing) {
    Outcome outcome = RunWith({"sr0", "-?", "sr1"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("TRAYOUT.EXE Ver.1.01", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("        -? | このメッセージを出力する\n"), std::string::npos);
    EXPECT_TRUE(gDevices.calls.empty());
}

}  // namespace
