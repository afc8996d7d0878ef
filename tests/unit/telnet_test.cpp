// The telnet layer of a socket line: the door's offers, what comes out of
// the peer's bytes as keys and as answers, whole or split at every byte,
// and data bytes escaped on the way out.
#include <gtest/gtest.h>

#include <string>

#include "telnet.h"

using namespace doorkit;

namespace {

using namespace telnet;

constexpr unsigned char NOP_CMD = 241;

// Takes ints so that a list can mix protocol constants, characters and numbers up to 255. Unlike a
// C string literal, the result keeps its zero bytes.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

struct taken {
    std::string keys;
    std::string reply;
};

// Feeds `input` after the door's offers, in pieces of `piece` bytes.
taken take(const std::string &input, std::size_t piece)
{
    telnet_state state;
    std::string offers;
    // The offers come first so that the state knows what the door has asked for; a DO or WILL that
    // accepts one of them is then an answer and not a new request.
    telnet_offer(state, offers);
    taken out;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        std::string part = input.substr(at, piece);
        // The keys are left at the front of `part` and n is their count, so the rest of the piece
        // is dropped. `part` is a copy, which leaves the input whole for the next piece size. The
        // state lives across the calls and carries a command that was cut between two pieces.
        std::size_t n = telnet_take_input(state, reinterpret_cast<unsigned char *>(part.data()), part.size(), out.reply);
        out.keys += part.substr(0, n);
    }
    return out;
}

struct input_case {
    const char *name;
    std::string input;
    std::string keys;
    std::string reply;
};
void PrintTo(const input_case &c, std::ostream *os) { *os << c.name; }

class TelnetInput : public ::testing::TestWithParam<input_case> {};

TEST_P(TelnetInput, WholeAndSplitAtEveryByte)
{
    const input_case &c = GetParam();
    // All at once, byte by byte, and in pairs. Pairs cut consecutive three-byte commands at
    // different places: the first after its second byte, the next after its first.
    for (std::size_t piece : {c.input.size() ? c.input.size() : 1, std::size_t{1}, std::size_t{2}}) {
        taken t = take(c.input, piece);
        EXPECT_EQ(t.keys, c.keys) << "pieces of " << piece;
        EXPECT_EQ(t.reply, c.reply) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TelnetInput,
    ::testing::Values(
        input_case{"PlainKeys", "1234", "1234", ""},
        input_case{"EnterAsCrNul", bytes({'1', '\r', 0, '2'}), "1\r2", ""},
        input_case{"EnterAsCrLf", "1\r\n2", "1\r2", ""},
        input_case{"BareCrStays", "1\r2", "1\r2", ""},
        input_case{"TwoEntersCrLfCrNul", bytes({'\r', '\n', '\r', 0}), "\r\r", ""},
        input_case{"DoubledIacIsKey255", bytes({'a', IAC, IAC, 'b'}), bytes({'a', IAC, 'b'}), ""},
        // answers to the door's own offers are not answered
        input_case{"AcceptedOffers",
                   bytes({IAC, DO, OPT_ECHO, IAC, DO, OPT_SGA, IAC, DO, OPT_BINARY, IAC, WILL, OPT_BINARY, IAC, WILL,
                          OPT_NAWS, 'x'}),
                   "x", ""},
        input_case{"RefusedOffersAreNotAnswered", bytes({IAC, DONT, OPT_ECHO, IAC, WONT, OPT_NAWS, 'x'}), "x", ""},
        input_case{"UnknownRequestsRefused", bytes({IAC, DO, 24, IAC, WILL, 39, 'y'}), "y",
                   bytes({IAC, WONT, 24, IAC, DONT, 39})},
        input_case{"OtherCommandsVanish", bytes({'a', IAC, 241, IAC, 249, IAC, 246, 'b'}), "ab", ""},
        input_case{"WindowSize", bytes({IAC, SB, OPT_NAWS, 0, 80, 0, 24, IAC, SE, 'k'}), "k", ""},
        input_case{"WindowSizeWithDoubledIac", bytes({IAC, SB, OPT_NAWS, 0, IAC, IAC, 0, 40, IAC, SE, 'k'}), "k", ""},
        input_case{"OtherSubnegotiation", bytes({IAC, SB, 24, 0, 'x', 't', 'e', 'r', 'm', IAC, SE, 'q'}), "q", ""},
        input_case{"CrThenCommandThenLf", bytes({'\r', IAC, 241, '\n'}), "\r\n", ""},
        // The option table: the door does ECHO, SGA and BINARY and lets the
        // peer do BINARY, NAWS and SGA; each other side of each is refused.
        input_case{"PeerMayGoAhead", bytes({IAC, WILL, OPT_SGA, 'z'}), "z", bytes({IAC, DO, OPT_SGA})},
        input_case{"PeerMayNotEcho", bytes({IAC, WILL, OPT_ECHO}), "", bytes({IAC, DONT, OPT_ECHO})},
        input_case{"DoorSendsNoWindowSize", bytes({IAC, DO, OPT_NAWS}), "", bytes({IAC, WONT, OPT_NAWS})},
        input_case{"RefusalOfWhatWasNeverOnIsNotAnswered", bytes({IAC, DONT, 24, IAC, WONT, 39, 'w'}), "w", ""},
        // A subnegotiation longer than the door keeps is swallowed whole, an
        // IAC IAC in it included, and the keys after it are keys.
        input_case{"LongSubnegotiationSwallowed",
                   bytes({IAC, SB, 24}) + std::string(100, 'x') + bytes({IAC, IAC}) + std::string(40, 'y') +
                       bytes({IAC, SE, 'k'}),
                   "k", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ECHO accepted, then turned off by the peer, then asked for again.
TEST(TelnetRequests, ChangesOfAnAcceptedOptionAreAnsweredOnce)
{
    // Pieces of three are one command each. The first DO accepts the door's offer and gets no
    // answer, the DONT gets WONT, the second DO gets WILL, and the third asks for what is already
    // on and is passed over.
    taken t = take(bytes({IAC, DO, OPT_ECHO, IAC, DONT, OPT_ECHO, IAC, DO, OPT_ECHO, IAC, DO, OPT_ECHO}), 3);
    EXPECT_EQ(t.reply, bytes({IAC, WONT, OPT_ECHO, IAC, WILL, OPT_ECHO}));
}

TEST(TelnetOffers, EchoSgaBinaryBothWaysAndWindowSize)
{
    telnet_state state;
    std::string offers;
    telnet_offer(state, offers);
    // BINARY appears twice because each direction is agreed separately: WILL for what the door
    // sends, DO for what the peer sends.
    EXPECT_EQ(offers, bytes({IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA, IAC, WILL, OPT_BINARY, IAC, DO, OPT_BINARY, IAC,
                             DO, OPT_NAWS}));
}

TEST(TelnetWindow, RowsAndColumnsFromNawsSplitAnywhere)
{
    for (std::size_t piece : {std::size_t{1}, std::size_t{4}, std::size_t{20}}) {
        telnet_state state;
        std::string reply;
        // The columns are 0 * 256 + 132. In the rows the first two IACs are one data byte of 255,
        // and the third belongs to the SE that ends the message. Pieces of four cut between the
        // two bytes of the columns; a piece of 20 takes all ten bytes at once.
        std::string input = bytes({IAC, SB, OPT_NAWS, 0, 132, 0, IAC, IAC, IAC, SE});
        for (std::size_t at = 0; at < input.size(); at += piece) {
            std::string part = input.substr(at, piece);
            telnet_take_input(state, reinterpret_cast<unsigned char *>(part.data()), part.size(), reply);
        }
        EXPECT_EQ(state.cols, 132);
        EXPECT_EQ(state.rows, 255);
    }
}

// What the peer's NAWS blocks leave as the window: a short one changes
// nothing, a long one is read from its first four bytes, and a block of
// another option with the NAWS bytes' look is not the window.
struct window_case {
    const char *name;
    std::string input;
    int cols, rows;
};
void PrintTo(const window_case &c, std::ostream *os) { *os << c.name; }

class TelnetWindowBlocks : public ::testing::TestWithParam<window_case> {};

TEST_P(TelnetWindowBlocks, SetTheRowsTheyShould)
{
    telnet_state state;
    std::string reply;
    std::string input = GetParam().input;
    telnet_take_input(state, reinterpret_cast<unsigned char *>(input.data()), input.size(), reply);
    EXPECT_EQ(state.cols, GetParam().cols);
    EXPECT_EQ(state.rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TelnetWindowBlocks,
    ::testing::Values(window_case{"Whole", bytes({IAC, SB, OPT_NAWS, 0, 80, 0, 50, IAC, SE}), 80, 50},
                      window_case{"TooShort", bytes({IAC, SB, OPT_NAWS, 0, 80, 0, IAC, SE}), 0, 0},
                      window_case{"LongerThanKept",
                                  bytes({IAC, SB, OPT_NAWS, 1, 0, 0, 200}) + std::string(30, 'x') + bytes({IAC, SE}),
                                  256, 200},
                      window_case{"OtherOption", bytes({IAC, SB, 24, 0, 80, 0, 50, IAC, SE}), 0, 0},
                      window_case{"CutShortByACommand", bytes({IAC, SB, OPT_NAWS, 0, 90, 0, 30, IAC, NOP_CMD}), 90, 30}),
    [](const auto &info) { return std::string(info.param.name); });

struct output_case {
    const char *name;
    std::string data;
    std::string sent;
};
void PrintTo(const output_case &c, std::ostream *os) { *os << c.name; }

class TelnetOutput : public ::testing::TestWithParam<output_case> {};

TEST_P(TelnetOutput, Escapes)
{
    std::string out;
    telnet_escape_output(GetParam().data.data(), GetParam().data.size(), out);
    EXPECT_EQ(out, GetParam().sent);
}

// A CR followed by LF goes out as it is, and any other gets a NUL, so in CrCrLf just the first one
// does. A CR at the end of the data gets its NUL at once, so a CR LF pair has to be passed in one
// call.
INSTANTIATE_TEST_SUITE_P(Table, TelnetOutput,
                         ::testing::Values(output_case{"Plain", "Hello\r\n", "Hello\r\n"},
                                           output_case{"Byte255Doubled", bytes({'a', 255, 'b'}), bytes({'a', 255, 255, 'b'})},
                                           output_case{"BareCrGetsNul", "a\rb", bytes({'a', '\r', 0, 'b'})},
                                           output_case{"CrAtTheEnd", "a\r", bytes({'a', '\r', 0})},
                                           output_case{"CrCrLf", "\r\r\n", bytes({'\r', 0, '\r', '\n'})},
                                           output_case{"OtherHighBytesAsTheyAre", "\xb0\xdb", "\xb0\xdb"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
