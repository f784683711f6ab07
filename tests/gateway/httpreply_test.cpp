#include "common/replypieces.h"
#include "common/testdoubles.h"
#include "gateway/httpreply.h"
#include "quorvane/version.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::gateway {

// Names the states in failure messages.
void PrintTo(HttpReplyReader::State state, std::ostream* out) {
    static const char* const names[] = {"Incomplete", "Complete", "Malformed", "TooLarge"};
    *out << names[static_cast<int>(state)];
}

namespace {

using State = HttpReplyReader::State;

// The body limit of the framing and refusal tables: far above anything they send.
constexpr std::size_t kLimit = 1024 * 1024;
// The body limit of the size-limit table.
constexpr std::size_t kSmallLimit = 16;

// Everything a reader tells once the bytes of a reply are in.
struct Outcome {
    State state = State::Incomplete;
    int status = 0;
    std::string reason;
    std::string body;
    bool keepAlive = false;
    std::size_t trailingBytes = 0;
    std::string problem;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "{";
    PrintTo(outcome.state, out);
    *out << " " << outcome.status << " \"" << outcome.reason << "\" body \"" << outcome.body
         << "\" keepAlive " << outcome.keepAlive << " trailing " << outcome.trailingBytes
         << " problem \"" << outcome.problem << "\"}";
}

Outcome outcomeOf(const HttpReplyReader& reader) {
    return {reader.state(),     reader.status(),        reader.reason(), reader.body(),
            reader.keepAlive(), reader.trailingBytes(), reader.problem()};
}

// Feeds `bytes` in pieces that end at the offsets `splits` (ascending) and at the end, then
// ends the connection when `finish` says so.
Outcome readInPieces(std::string_view bytes, const std::vector<std::size_t>& splits, bool finish,
                     std::size_t limit) {
    HttpReplyReader reader(limit);
    testing::feedInPieces(reader, bytes, splits, finish);
    return outcomeOf(reader);
}

Outcome readWhole(std::string_view bytes, bool finish = false, std::size_t limit = kLimit) {
    return readInPieces(bytes, {}, finish, limit);
}

// A reply with `head` (status line and header lines, each ending in CRLF) and `body` after the
// blank line.
std::string reply(const std::string& head, const std::string& body = "") {
    return head + "\r\n" + body;
}

std::string withContentLength(const std::string& body) {
    return reply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n",
                 body);
}

// `body` in chunks of `chunkSize` bytes, their sizes in upper-case hex.
std::string chunked(const std::string& body, std::size_t chunkSize) {
    static const char* const digits = "0123456789ABCDEF";
    std::string bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t start = 0; start < body.size(); start += chunkSize) {
        const std::size_t size = std::min(chunkSize, body.size() - start);
        std::string hex;
        for (std::size_t rest = size; rest > 0; rest /= 16) {
            hex.insert(hex.begin(), digits[rest % 16]);
        }
        bytes += hex + "\r\n" + body.substr(start, size) + "\r\n";
    }
    return bytes + "0\r\n\r\n";
}

// A complete 200 reply whose header section (blank line included) is `size` bytes long.
std::string replyWithHeadOf(std::size_t size) {
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
    return start + std::string(size - start.size() - 4, 'p') + "\r\n\r\nok";
}

// --- The request ------------------------------------------------------------------------------

struct QueryRow {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const QueryRow& row, std::ostream* out) {
    *out << row.name;
}

class QueryValue : public ::testing::TestWithParam<QueryRow> {};

TEST_P(QueryValue, HoldsOnlyQueryCharactersAndPercentEncodesTheRest) {
    EXPECT_EQ(queryValue(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QueryValue,
    ::testing::Values(QueryRow{"TwentyFourHourTimeUnchanged", "14:05:09", "14:05:09"},
                      QueryRow{"BlankBeforeDayPeriod", "2:05:09 PM", "2:05:09%20PM"},
                      QueryRow{"NonAsciiDayPeriodAndBrackets", "\u4E0B\u534822:59:07 []",
                               "%E4%B8%8B%E5%8D%8822:59:07%20%5B%5D"},
                      QueryRow{"NoBreakSpaceAndDot", "14.05.09\u00A0Uhr", "14.05.09%C2%A0Uhr"},
                      QueryRow{"QueryDelimitersAndPercent", "a&b=c+d;e#f%g\"h",
                               "a%26b%3Dc%2Bd%3Be%23f%25g%22h"},
                      QueryRow{"KeptPunctuation", "-._~:@/?!$'()*,", "-._~:@/?!$'()*,"}),
    [](const ::testing::TestParamInfo<QueryRow>& row) { return std::string(row.param.name); });

struct RequestRow {
    const char* name;
    std::string target;
    std::string host;
    std::string token;
    std::string expected;
};

void PrintTo(const RequestRow& row, std::ostream* out) {
    *out << row.name;
}

class HttpRequest : public ::testing::TestWithParam<RequestRow> {};

TEST_P(HttpRequest, AsksForJsonOnAKeptConnection) {
    const RequestRow& row = GetParam();
    EXPECT_EQ(getRequestBytes(row.target, row.host, row.token), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HttpRequest,
    ::testing::Values(RequestRow{"WithToken", "/ivp/meters/readings", "127.0.0.1:8443",
                                 "eyJhbGci.eyJhdWQ.sig-_",
                                 std::string("GET /ivp/meters/readings HTTP/1.1\r\n"
                                             "Host: 127.0.0.1:8443\r\n"
                                             "Authorization: Bearer eyJhbGci.eyJhdWQ.sig-_\r\n"
                                             "Accept: application/json\r\n"
                                             "User-Agent: Quorvane/") +
                                     kVersionText + "\r\nConnection: keep-alive\r\n\r\n"},
                      RequestRow{"WithoutTokenNoAuthorizationLine", "/production.json?details=1",
                                 "localhost", "",
                                 std::string("GET /production.json?details=1 HTTP/1.1\r\n"
                                             "Host: localhost\r\n"
                                             "Accept: application/json\r\n"
                                             "User-Agent: Quorvane/") +
                                     kVersionText + "\r\nConnection: keep-alive\r\n\r\n"}),
    [](const ::testing::TestParamInfo<RequestRow>& row) { return std::string(row.param.name); });

// --- Replies that are read ----------------------------------------------------------------------

struct FramingRow {
    const char* name;
    std::string bytes;
    // Whether the connection ends after the bytes.
    bool finish;
    State state;
    // Status and body are checked when the reply is Complete.
    int status;
    std::string body;
    bool keepAlive;
    std::size_t trailingBytes;
};

void PrintTo(const FramingRow& row, std::ostream* out) {
    *out << row.name;
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunkedHead = kOk + "Transfer-Encoding: chunked\r\n";

std::vector<FramingRow> framingRows() {
    const State complete = State::Complete;
    const State incomplete = State::Incomplete;
    return {
        {"ContentLength",
         reply(kOk + "Content-Type: application/json\r\nContent-Length: 11\r\n", "{\"a\":[1,2]}"),
         false, complete, 200, "{\"a\":[1,2]}", true, 0},
        {"ContentLengthZero", reply(kOk + "Content-Length: 0\r\n"), false, complete, 200, "", true,
         0},
        {"ContentLengthRepeatedAlike",
         reply(kOk + "Content-Length: 2, 2\r\ncontent-length: 2\r\n", "ok"), false, complete, 200,
         "ok", true, 0},
        {"BareLineFeeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, complete, 200, "ok",
         true, 0},
        {"ErrorStatusWithItsBody",
         reply("HTTP/1.1 401 Unauthorized\r\nContent-Length: 12\r\n", "Unauthorized"), false,
         complete, 401, "Unauthorized", true, 0},
        {"IdentityEncodingIsNoCompression",
         reply(kOk + "Content-Encoding: identity\r\nContent-Length: 2\r\n", "ok"), false, complete,
         200, "ok", true, 0},
        {"ChunkedLowerHex", reply(kChunkedHead, "a\r\n0123456789\r\n0\r\n\r\n"), false, complete,
         200, "0123456789", true, 0},
        {"ChunkedUpperAndLowerHex",
         reply(kChunkedHead, "B\r\nhello world\r\nb\r\nHELLO WORLD\r\n0\r\n\r\n"), false, complete,
         200, "hello worldHELLO WORLD", true, 0},
        {"ChunkExtensions",
         reply(kChunkedHead, "5;name=value\r\nhello\r\n6 ; q=\"a;b\"\r\n world\r\n0;last\r\n\r\n"),
         false, complete, 200, "hello world", true, 0},
        {"ChunkTrailers",
         reply(kChunkedHead, "5\r\nhello\r\n0\r\nX-Checksum: 42\r\nX-Other: 1\r\n\r\n"), false,
         complete, 200, "hello", true, 0},
        {"ChunkSizeWithLeadingZeros",
         reply(kChunkedHead, "0000000000000005\r\nhello\r\n00000000000000000\r\n\r\n"), false,
         complete, 200, "hello", true, 0},
        {"ChunkedCodingInAnyCase",
         reply(kOk + "Transfer-Encoding: Chunked\r\n", "2\r\nok\r\n0\r\n\r\n"), false, complete,
         200, "ok", true, 0},
        {"ChunkedBesideContentLengthEndsTheConnection",
         reply(kOk + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", "2\r\nok\r\n0\r\n\r\n"),
         false, complete, 200, "ok", false, 0},
        {"BodyToTheEndOfTheConnection",
         reply(kOk + "Content-Type: application/json\r\n", "{\"a\":1}\r\n"), true, complete, 200,
         "{\"a\":1}\r\n", false, 0},
        {"EmptyBodyToTheEnd", reply(kOk), true, complete, 200, "", false, 0},
        {"BodyToTheEndWhileTheConnectionLasts", reply(kOk, "{}"), false, incomplete, 0, "", false,
         0},
        {"CutShortInTheHead", "HTTP/1.1 200 OK\r\nContent-Le", true, incomplete, 0, "", false, 0},
        {"CutShortByContentLength", reply(kOk + "Content-Length: 10\r\n", "abc"), true, incomplete,
         0, "", false, 0},
        {"CutShortInsideChunks", reply(kChunkedHead, "5\r\nhello\r\n"), true, incomplete, 0, "",
         false, 0},
        {"CutShortInTheTrailers", reply(kChunkedHead, "5\r\nhello\r\n0\r\nX-A: 1\r\n"), true,
         incomplete, 0, "", false, 0},
        {"InterimContinueSkipped",
         "HTTP/1.1 100 Continue\r\n\r\n" + reply(kOk + "Content-Length: 2\r\n", "ok"), false,
         complete, 200, "ok", true, 0},
        {"SeveralInterimRepliesSkipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
             reply("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n", "none"),
         false, complete, 404, "none", true, 0},
        {"InterimReplyAloneIsNotTheReply", "HTTP/1.1 100 Continue\r\n\r\n", true, incomplete, 0, "",
         false, 0},
        {"NoContentHasNoBody", "HTTP/1.1 204 No Content\r\n\r\n", false, complete, 204, "", true,
         0},
        {"NoContentIgnoresChunkedCoding",
         reply("HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n"), false, complete, 204,
         "", true, 0},
        {"NotModifiedIgnoresContentLength",
         reply("HTTP/1.1 304 Not Modified\r\nContent-Length: 1234\r\n"), false, complete, 304, "",
         true, 0},
        {"NotModifiedWithContentEncoding",
         reply("HTTP/1.1 304 Not Modified\r\nContent-Encoding: gzip\r\n"), false, complete, 304, "",
         true, 0},
        {"Http10WithoutKeepAlive", reply("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n", "ok"), false,
         complete, 200, "ok", false, 0},
        {"Http10WithKeepAlive",
         reply("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n", "ok"), false,
         complete, 200, "ok", true, 0},
        {"Http10KeepAliveWithBodyToTheEnd",
         reply("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n", "ok"), true, complete, 200, "ok",
         false, 0},
        {"ConnectionClose", reply(kOk + "Connection: close\r\nContent-Length: 2\r\n", "ok"), false,
         complete, 200, "ok", false, 0},
        {"ConnectionCloseInAList",
         reply(kOk + "Connection: Keep-Alive, CLOSE\r\nContent-Length: 2\r\n", "ok"), false,
         complete, 200, "ok", false, 0},
        {"ConnectionOptionsThatOnlyContainClose",
         reply(kOk + "Connection: x-close, closed\r\nContent-Length: 2\r\n", "ok"), false, complete,
         200, "ok", true, 0},
        {"FoldedLengthAndConnectionLines",
         reply(kOk + "Content-Length:\r\n 2\r\nConnection: keep-alive,\r\n\t close\r\n", "ok"),
         false, complete, 200, "ok", false, 0},
        {"BytesAfterAContentLengthBody",
         reply(kOk + "Content-Length: 2\r\n", "ok") + "HTTP/1.1 200 OK\r\n", false, complete, 200,
         "ok", false, 17},
        {"BytesAfterTheLastChunk", reply(kChunkedHead, "2\r\nok\r\n0\r\n\r\nxx"), false, complete,
         200, "ok", false, 2},
    };
}

class HttpReplyFraming : public ::testing::TestWithParam<FramingRow> {};

TEST_P(HttpReplyFraming, ReadsStatusBodyAndConnection) {
    const FramingRow& row = GetParam();
    const Outcome outcome = readWhole(row.bytes, row.finish);

    EXPECT_EQ(outcome.state, row.state);
    if (row.state == State::Complete) {
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.body, row.body);
    }
    EXPECT_EQ(outcome.keepAlive, row.keepAlive);
    EXPECT_EQ(outcome.trailingBytes, row.trailingBytes);
    EXPECT_EQ(outcome.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpReplyFraming, ::testing::ValuesIn(framingRows()),
                         [](const ::testing::TestParamInfo<FramingRow>& row) {
                             return std::string(row.param.name);
                         });

// --- Replies that are refused ------------------------------------------------------------------

struct RefusalRow {
    const char* name;
    std::string bytes;
    std::string problem;
};

void PrintTo(const RefusalRow& row, std::ostream* out) {
    *out << row.name;
}

std::vector<RefusalRow> refusalRows() {
    const std::string noStatusLine = "the reply does not start with an HTTP status line";
    const std::string badLength = "the Content-Length is not one whole number";
    const std::string folded = "the first header line starts with a blank";
    const std::string noName = "a header line has no valid name";
    const std::string strayByte = "a line holds a stray CR or NUL";
    const std::string badChunkSize = "a chunk's size line is not valid";
    const std::string withLength = kOk + "Content-Length: 2\r\n";
    return {
        {"NoStatusLine", "<html><body>Hello</body></html>\r\n", noStatusLine},
        {"BlankLineBeforeTheStatusLine", "\r\n" + reply(withLength, "ok"), noStatusLine},
        {"LowerCaseProtocolName", "http/1.1 200 OK\r\n\r\n", noStatusLine},
        {"NoBlankAfterTheStatus", "HTTP/1.1 200OK\r\n\r\n", noStatusLine},
        {"TwoDigitStatus", "HTTP/1.1 20 OK\r\n\r\n", noStatusLine},
        {"VersionWithoutMinor", "HTTP/2 200 OK\r\n\r\n", noStatusLine},
        {"Http2", "HTTP/2.0 200 OK\r\n\r\n", "the reply is HTTP/2.0, not HTTP/1.x"},
        {"StatusBelow100", "HTTP/1.1 099 Odd\r\n\r\n", "the status 099 does not exist"},
        {"StatusAbove599", "HTTP/1.1 600 Odd\r\n\r\n", "the status 600 does not exist"},
        {"SwitchingProtocols",
         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\n",
         "the gateway switched protocols unasked"},
        {"ContentLengthNotANumber", reply(kOk + "Content-Length: 12a\r\n"), badLength},
        {"ContentLengthNegative", reply(kOk + "Content-Length: -1\r\n"), badLength},
        {"ContentLengthWithSign", reply(kOk + "Content-Length: +2\r\n", "ok"), badLength},
        {"ContentLengthEmpty", reply(kOk + "Content-Length: \r\n"), badLength},
        {"ContentLengthsOnTwoLinesDiffer",
         reply(kOk + "Content-Length: 2\r\nContent-Length: 3\r\n", "ok"), badLength},
        {"ContentLengthsInOneLineDiffer", reply(kOk + "Content-Length: 2, 3\r\n", "ok"), badLength},
        {"BlankBeforeTheFirstHeaderLine", reply(kOk + " X-Note: one\r\n"), folded},
        {"TabBeforeTheFirstHeaderLine", reply(kOk + "\tContent-Length: 2\r\n", "ok"), folded},
        {"HeaderWithoutName", reply(kOk + ": value\r\n"), noName},
        {"HeaderWithoutColon", reply(kOk + "Content-Length 2\r\n", "ok"), noName},
        {"BlankBeforeTheColon", reply(kOk + "Content-Length : 2\r\n", "ok"), noName},
        {"SeparatorInTheName", reply(kOk + "X(a): 1\r\n"), noName},
        {"StrayCrInAHeaderLine", reply(kOk + "X-A: a\rb\r\n"), strayByte},
        {"NulInAHeaderLine", reply(kOk + std::string("X-A: a\0b\r\n", 10)), strayByte},
        {"StrayCrInTheStatusLine", "HTTP/1.1 200 O\rK\r\n\r\n", strayByte},
        {"ChunkSizeNotHex", reply(kChunkedHead, "zz\r\n"), badChunkSize},
        {"ChunkSizeMissing", reply(kChunkedHead, "\r\nok\r\n"), badChunkSize},
        {"ChunkSizeNegative", reply(kChunkedHead, "-2\r\nok\r\n"), badChunkSize},
        {"ChunkSizeWithHexPrefix", reply(kChunkedHead, "0x2\r\nok\r\n"), badChunkSize},
        {"ChunkSizeFollowedByJunk", reply(kChunkedHead, "2 x\r\nok\r\n"), badChunkSize},
        {"ChunkRunsPastItsSize", reply(kChunkedHead, "3\r\nabcd\r\n0\r\n\r\n"),
         "a chunk runs past its size"},
        {"CompressedBody", reply(kOk + "Content-Encoding: gzip\r\nContent-Length: 2\r\n", "ok"),
         "the body is compressed (gzip), which was not asked for"},
        {"CompressedAfterIdentity",
         reply(kOk + "Content-Encoding: identity, br\r\nContent-Length: 2\r\n", "ok"),
         "the body is compressed (br), which was not asked for"},
        {"UnknownTransferCoding", reply(kOk + "Transfer-Encoding: gzip\r\n", "ok"),
         "the transfer coding gzip is not supported"},
        {"CompressingCodingUnderChunked",
         reply(kOk + "Transfer-Encoding: gzip, chunked\r\n", "2\r\nok\r\n0\r\n\r\n"),
         "the transfer coding gzip is not supported"},
        {"ChunkedNotTheLastCoding", reply(kOk + "Transfer-Encoding: chunked, x-custom\r\n", "ok"),
         "the transfer coding x-custom is not supported"},
        {"ChunkedTwice",
         reply(kOk + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
               "2\r\nok\r\n0\r\n\r\n"),
         "the transfer coding chunked is applied twice"},
        {"HeadOverTheLimit", replyWithHeadOf(HttpReplyReader::kMaxHeadBytes + 1),
         "the header lines are longer than 64 KiB"},
        {"FoldedHeadOverTheLimit",
         reply(kOk + "X-Pad: p\r\n" + std::string(HttpReplyReader::kMaxHeadBytes, ' ') + "p\r\n"),
         "the header lines are longer than 64 KiB"},
        {"HeaderLineThatNeverEnds",
         kOk + "X-Pad: " + std::string(HttpReplyReader::kMaxHeadBytes, 'p'),
         "the header lines are longer than 64 KiB"},
        {"TrailersOverTheLimit",
         reply(kChunkedHead, "2\r\nok\r\n0\r\nX-Pad: " +
                                 std::string(HttpReplyReader::kMaxHeadBytes, 'p') + "\r\n\r\n"),
         "the header lines are longer than 64 KiB"},
    };
}

class HttpReplyRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(HttpReplyRefusal, IsMalformedForGoodWithItsReason) {
    const RefusalRow& row = GetParam();
    HttpReplyReader reader(kLimit);

    EXPECT_EQ(reader.append(row.bytes), State::Malformed);
    EXPECT_EQ(reader.problem(), row.problem);
    EXPECT_EQ(reader.body(), "");
    EXPECT_FALSE(reader.keepAlive());

    // Nothing after the fault, not even a good reply, makes it readable again.
    EXPECT_EQ(reader.append(withContentLength("{}")), State::Malformed);
    EXPECT_EQ(reader.finish(), State::Malformed);
    EXPECT_EQ(reader.problem(), row.problem);
    EXPECT_EQ(reader.body(), "");
    EXPECT_EQ(reader.trailingBytes(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpReplyRefusal, ::testing::ValuesIn(refusalRows()),
                         [](const ::testing::TestParamInfo<RefusalRow>& row) {
                             return std::string(row.param.name);
                         });

TEST(HttpReplyHead, ExactlyTheLimitIsRead) {
    const std::string bytes = replyWithHeadOf(HttpReplyReader::kMaxHeadBytes);
    const Outcome outcome = readWhole(bytes);
    EXPECT_EQ(outcome.state, State::Complete) << outcome.problem;
    EXPECT_EQ(outcome.body, "ok");

    // Segments of the size a network delivers give the same.
    std::vector<std::size_t> splits;
    for (std::size_t split = 1460; split < bytes.size(); split += 1460) {
        splits.push_back(split);
    }
    EXPECT_EQ(readInPieces(bytes, splits, false, kLimit), outcome);
}

TEST(HttpReplyHead, InterimRepliesAndChunkSizeLinesDoNotCountTowardsIt) {
    const std::string pad(HttpReplyReader::kMaxHeadBytes - 1000, 'p');
    const std::string interim = "HTTP/1.1 100 Continue\r\nX-Pad: " + pad + "\r\n\r\n";
    const std::string head = kChunkedHead + "X-Pad: " + pad + "\r\n";
    std::string chunks;
    for (int i = 0; i < 200; ++i) {
        chunks += "2;extension=" + std::string(20, 'e') + "\r\nok\r\n";
    }
    const Outcome outcome = readWhole(interim + reply(head, chunks + "0\r\n\r\n"));
    EXPECT_EQ(outcome.state, State::Complete) << outcome.problem;
    EXPECT_EQ(outcome.body.size(), 400U);
}

// --- The body size limit -------------------------------------------------------------------------

struct LimitRow {
    const char* name;
    std::string bytes;
    bool finish;
    State state;
};

void PrintTo(const LimitRow& row, std::ostream* out) {
    *out << row.name;
}

std::vector<LimitRow> limitRows() {
    const std::string sixteen = "0123456789abcdef";
    return {
        {"ContentLengthAtTheLimit", reply(kOk + "Content-Length: 16\r\n", sixteen), false,
         State::Complete},
        {"ContentLengthOneOverRefusedBeforeTheBody", reply(kOk + "Content-Length: 17\r\n"), false,
         State::TooLarge},
        {"ContentLengthBeyondAnyLimit",
         reply(kOk + "Content-Length: 123456789012345678901234567890\r\n"), false, State::TooLarge},
        {"ChunksAtTheLimit",
         reply(kChunkedHead, "a\r\n" + sixteen.substr(0, 10) + "\r\n6\r\n" + sixteen.substr(10) +
                                 "\r\n0\r\n\r\n"),
         false, State::Complete},
        {"ChunksOneOverRefusedAtTheSizeLine",
         reply(kChunkedHead, "a\r\n" + sixteen.substr(0, 10) + "\r\n7\r\n"), false,
         State::TooLarge},
        {"ChunkSizeBeyondAnyLimit", reply(kChunkedHead, "fffffffffffffffffffff\r\n"), false,
         State::TooLarge},
        {"ToTheEndAtTheLimit", reply(kOk, sixteen), true, State::Complete},
        {"ToTheEndOneOverRefusedBeforeTheEnd", reply(kOk, sixteen + "g"), false, State::TooLarge},
    };
}

class HttpReplyLimit : public ::testing::TestWithParam<LimitRow> {};

TEST_P(HttpReplyLimit, KeepsExactlyTheLimitAndRefusesMore) {
    const LimitRow& row = GetParam();
    HttpReplyReader reader(kSmallLimit);
    reader.append(row.bytes);
    if (row.finish) {
        reader.finish();
    }

    EXPECT_EQ(reader.state(), row.state) << reader.problem();
    EXPECT_EQ(reader.problem(), "");
    EXPECT_EQ(reader.body(), row.state == State::Complete ? "0123456789abcdef" : "");

    if (row.state == State::TooLarge) {
        reader.append("more");
        EXPECT_EQ(reader.finish(), State::TooLarge);
        EXPECT_EQ(reader.body(), "");
        EXPECT_FALSE(reader.keepAlive());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpReplyLimit, ::testing::ValuesIn(limitRows()),
                         [](const ::testing::TestParamInfo<LimitRow>& row) {
                             return std::string(row.param.name);
                         });

// --- Any reply in pieces -------------------------------------------------------------------------

struct PiecesRow {
    std::string name;
    std::string bytes;
    bool finish;
    std::size_t limit;
};

void PrintTo(const PiecesRow& row, std::ostream* out) {
    *out << row.name;
}

// Every short reply of the tables above.
std::vector<PiecesRow> piecesRows() {
    std::vector<PiecesRow> rows;
    const auto add = [&rows](std::string name, const std::string& bytes, bool finish,
                             std::size_t limit) {
        if (bytes.size() <= 1024) {
            rows.push_back({std::move(name), bytes, finish, limit});
        }
    };
    for (const FramingRow& row : framingRows()) {
        add(std::string("Framing_") + row.name, row.bytes, row.finish, kLimit);
    }
    for (const RefusalRow& row : refusalRows()) {
        add(std::string("Refusal_") + row.name, row.bytes, false, kLimit);
    }
    for (const LimitRow& row : limitRows()) {
        add(std::string("Limit_") + row.name, row.bytes, row.finish, kSmallLimit);
    }
    return rows;
}

class HttpReplyInPieces : public ::testing::TestWithParam<PiecesRow> {};

TEST_P(HttpReplyInPieces, ReadsAlikeAtEverySplitAndByteByByte) {
    const PiecesRow& row = GetParam();
    const Outcome whole = readWhole(row.bytes, row.finish, row.limit);

    for (std::size_t split = 1; split < row.bytes.size(); ++split) {
        EXPECT_EQ(readInPieces(row.bytes, {split}, row.finish, row.limit), whole)
            << "split at " << split;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t split = 1; split < row.bytes.size(); ++split) {
        everyByte.push_back(split);
    }
    EXPECT_EQ(readInPieces(row.bytes, everyByte, row.finish, row.limit), whole);
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpReplyInPieces, ::testing::ValuesIn(piecesRows()),
                         [](const ::testing::TestParamInfo<PiecesRow>& row) {
                             return row.param.name;
                         });

// The short replies of the tables above that are complete with their last byte, before the
// connection ends.
std::vector<PiecesRow> endingRows() {
    std::vector<PiecesRow> rows;
    for (const FramingRow& row : framingRows()) {
        if (row.state == State::Complete && !row.finish && row.trailingBytes == 0) {
            rows.push_back({std::string("Framing_") + row.name, row.bytes, false, kLimit});
        }
    }
    for (const LimitRow& row : limitRows()) {
        if (row.state == State::Complete && !row.finish) {
            rows.push_back({std::string("Limit_") + row.name, row.bytes, false, kSmallLimit});
        }
    }
    return rows;
}

class HttpReplyEnd : public ::testing::TestWithParam<PiecesRow> {};

TEST_P(HttpReplyEnd, CompleteWithTheLastByteAndNotBefore) {
    const PiecesRow& row = GetParam();
    HttpReplyReader reader(row.limit);
    for (std::size_t at = 0; at + 1 < row.bytes.size(); ++at) {
        ASSERT_EQ(reader.append(row.bytes.substr(at, 1)), State::Incomplete) << "at " << at;
        ASSERT_FALSE(reader.keepAlive()) << "at " << at;
    }
    EXPECT_EQ(reader.append(row.bytes.substr(row.bytes.size() - 1)), State::Complete);
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpReplyEnd, ::testing::ValuesIn(endingRows()),
                         [](const ::testing::TestParamInfo<PiecesRow>& row) {
                             return row.param.name;
                         });

// --- Real gateway bodies -------------------------------------------------------------------------

TEST(HttpReplyBody, GatewayRepliesComeOutByteIdentical) {
    for (const char* name :
         {"readings-fw3.8.10-not-found.json", "readings-fw5.0.62-empty-list.json",
          "readings-fw7.6.175-production-and-net.json",
          "readings-fw8.2.4345-production-and-net.json", "readings-fw8.3.5167-three-meters.json"}) {
        const std::string body = testing::testData(name);
        ASSERT_FALSE(body.empty()) << name;
        struct Framing {
            const char* name;
            std::string bytes;
            bool finish;
        };
        for (const Framing& framing :
             {Framing{"Content-Length", withContentLength(body), false},
              Framing{"chunked", chunked(body, 1000), false},
              Framing{"to the end", reply(kOk + "Content-Type: application/json\r\n", body),
                      true}}) {
            std::vector<std::size_t> segments;
            for (std::size_t split = 1460; split < framing.bytes.size(); split += 1460) {
                segments.push_back(split);
            }
            const Outcome outcome = readInPieces(framing.bytes, segments, framing.finish, kLimit);
            EXPECT_EQ(outcome.state, State::Complete) << name << ", " << framing.name;
            EXPECT_TRUE(outcome.body == body) << name << ", " << framing.name;
        }
    }
}

TEST(HttpReplyBody, ChunkedGatewayReplyReadsAlikeAtEverySplit) {
    const std::string body = testing::testData("readings-fw8.3.5167-three-meters.json");
    const std::string bytes = chunked(body, 700);
    for (std::size_t split = 1; split < bytes.size(); ++split) {
        const Outcome outcome = readInPieces(bytes, {split}, false, kLimit);
        ASSERT_EQ(outcome.state, State::Complete) << "split at " << split;
        ASSERT_TRUE(outcome.body == body) << "split at " << split;
        ASSERT_TRUE(outcome.keepAlive) << "split at " << split;
    }
}

// --- Header lines, reason phrase, start ----------------------------------------------------------

TEST(HttpReplyHeaders, FoundInAnyCaseAndWithoutSurroundingBlanks) {
    HttpReplyReader reader(kLimit);
    reader.append("HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n");
    reader.append(reply(kOk + "content-TYPE: \t application/json; charset=utf-8 \t\r\n"
                              "X-Twice: first\r\nx-twice: second\r\nX-Empty:\r\n"
                              "X-Inner:  a  b  \r\nX-Folded: one \r\n  two\r\n\tthree \r\n"
                              "X-Empty-First:\r\n value\r\n \r\n"
                              "Content-Length: 0\r\n"));
    ASSERT_EQ(reader.state(), State::Complete);

    EXPECT_EQ(reader.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(reader.header("CONTENT-TYPE"), "application/json; charset=utf-8");
    EXPECT_EQ(reader.header("X-TWICE"), "first");
    EXPECT_EQ(reader.header("X-Empty"), "");
    EXPECT_EQ(reader.header("X-Inner"), "a  b");
    // Each fold, with the blanks around it, reads as one blank.
    EXPECT_EQ(reader.header("X-Folded"), "one two three");
    EXPECT_EQ(reader.header("X-Empty-First"), "value");
    EXPECT_EQ(reader.header("X-Interim"), std::nullopt);
    EXPECT_EQ(reader.header("X-Missing"), std::nullopt);
    EXPECT_EQ(reader.header("Content"), std::nullopt);
}

struct ReasonRow {
    const char* name;
    std::string statusLine;
    std::string reason;
};

void PrintTo(const ReasonRow& row, std::ostream* out) {
    *out << row.name;
}

class HttpReplyReason : public ::testing::TestWithParam<ReasonRow> {};

TEST_P(HttpReplyReason, KeptAsSentWithoutSurroundingBlanks) {
    const Outcome outcome = readWhole(GetParam().statusLine + "Content-Length: 0\r\n\r\n");
    ASSERT_EQ(outcome.state, State::Complete) << outcome.problem;
    EXPECT_EQ(outcome.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HttpReplyReason,
    ::testing::Values(ReasonRow{"Usual", "HTTP/1.1 200 OK\r\n", "OK"},
                      ReasonRow{"NoneAfterTheStatus", "HTTP/1.1 200\r\n", ""},
                      ReasonRow{"EmptyAfterABlank", "HTTP/1.1 200 \r\n", ""},
                      ReasonRow{"BlanksOnly", "HTTP/1.1 200  \t \r\n", ""},
                      ReasonRow{"InnerBlanksKept", "HTTP/1.1 404 Not   Found \t\r\n",
                                "Not   Found"},
                      ReasonRow{"LeadingBlanksDropped", "HTTP/1.1 200 \t OK\r\n", "OK"}),
    [](const ::testing::TestParamInfo<ReasonRow>& row) { return std::string(row.param.name); });

TEST(HttpReplyStart, StartedByTheFirstByteOnly) {
    HttpReplyReader reader(kLimit);
    EXPECT_FALSE(reader.started());
    EXPECT_EQ(reader.append(""), State::Incomplete);
    EXPECT_FALSE(reader.started());
    EXPECT_EQ(reader.finish(), State::Incomplete);
    EXPECT_FALSE(reader.started());

    EXPECT_EQ(reader.append("H"), State::Incomplete);
    EXPECT_TRUE(reader.started());
}

TEST(HttpReplyTrailing, BytesAfterACompleteReplyAreCountedNotRead) {
    HttpReplyReader reader(kLimit);
    ASSERT_EQ(reader.append(withContentLength("{}")), State::Complete);
    EXPECT_TRUE(reader.keepAlive());

    const std::string second = reply("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n"
                                     "Content-Length: 5\r\n",
                                     "error");
    EXPECT_EQ(reader.append(second), State::Complete);
    EXPECT_EQ(reader.append(""), State::Complete);
    EXPECT_EQ(reader.finish(), State::Complete);

    EXPECT_EQ(reader.status(), 200);
    EXPECT_EQ(reader.body(), "{}");
    EXPECT_EQ(reader.header("Connection"), std::nullopt);
    EXPECT_EQ(reader.trailingBytes(), second.size());
    EXPECT_FALSE(reader.keepAlive());
}

} // namespace
} // namespace quorvane::gateway
