/*
 * Runs both ends of the shared message block inside one process. The creating end names the block
 * and sets its size, the opening end attaches by name and sends, and each makes progress only when
 * polled. The opener sends one message at a time and queues the rest until the reply arrives. Send
 * and Poll return true on failure.
 */
#include "net/process_communication.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using velmora::CProcessCommunication;

// A name no other test program uses at the same time.
std::string UniqueName() {
    std::random_device random;
    return "VelmoraTest_" + std::to_string(random()) + std::to_string(random());
}

// The debugger's end: records requests and answers with "re:" + the count.
class CCreatingEnd : public CProcessCommunication {
public:
    CCreatingEnd(std::string name, uint32_t size) : CProcessCommunication(std::move(name), size) {}
    std::vector<std::string> requests;

protected:
    // The reply is written over the request in the same bytes, so the request is copied first.
    // length comes in as the request's size and goes out as the reply's.
    void OnRequest(std::span<uint8_t> bytes, size_t& length) override {
        requests.emplace_back(reinterpret_cast<const char*>(bytes.data()), length);
        const std::string reply = "re:" + std::to_string(requests.size());
        std::copy(reply.begin(), reply.end(), bytes.begin());
        length = reply.size();
    }
};

class COpeningEnd : public CProcessCommunication {
public:
    explicit COpeningEnd(std::string name) : CProcessCommunication(std::move(name), 0) {}
    std::vector<std::string> replies;

protected:
    void OnReply(std::span<const uint8_t> bytes) override {
        replies.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

// Polls both ends until nothing moves.
void Exchange(CCreatingEnd& creator, COpeningEnd& opener) {
    // A fixed number of rounds, far more than the few messages here need. The creator goes first,
    // so a pending request can be answered before the opener looks for its reply.
    for (int i = 0; i < 100; ++i) {
        (void)creator.Poll();
        (void)opener.Poll();
    }
}

TEST(ProcessCommunication, QueuesWhileWaitingAndSendsOnePerReply) {
    const std::string name = UniqueName();
    CCreatingEnd creator(name, 64);
    COpeningEnd opener(name);
    ASSERT_TRUE(creator.IsValid());
    ASSERT_TRUE(opener.IsValid());
    // The length 4 includes the terminating zero, which therefore has to arrive as part of the
    // message. This first message goes out at once, and the two after it make up the queue of 2.
    ASSERT_FALSE(opener.Send(std::string_view("one", 4)));
    ASSERT_FALSE(opener.Send(std::string_view("two", 4)));
    ASSERT_FALSE(opener.Send(std::string_view("three", 6)));
    EXPECT_TRUE(opener.IsWaiting());
    EXPECT_EQ(opener.QueuedCount(), 2U);
    // Nothing is read before the reply comes.
    (void)opener.Poll();
    EXPECT_EQ(opener.QueuedCount(), 2U);
    Exchange(creator, opener);
    EXPECT_EQ(creator.requests,
              (std::vector<std::string>{std::string("one", 4), std::string("two", 4), std::string("three", 6)}));
    EXPECT_EQ(opener.replies, (std::vector<std::string>{"re:1", "re:2", "re:3"}));
    EXPECT_FALSE(opener.IsWaiting());
    // Only the opening end sends.
    EXPECT_TRUE(creator.Send(std::string_view("x")));
}

TEST(ProcessCommunication, SplitsMessagesLargerThanTheBlock) {
    const std::string name = UniqueName();
    CCreatingEnd creator(name, 16);
    COpeningEnd opener(name);
    // Four of the 16 bytes are not available for message data.
    ASSERT_EQ(opener.Capacity(), 12U);
    const std::string message = "abcdefghijklmnopqrstuvwxyz0123";
    ASSERT_FALSE(opener.Send(message));
    Exchange(creator, opener);
    // The 30 characters arrive as separate requests of 12, 12 and 6; the receiver does not join
    // them.
    EXPECT_EQ(creator.requests, (std::vector<std::string>{"abcdefghijkl", "mnopqrstuvwx", "yz0123"}));
}

TEST(ProcessCommunication, WithoutTheOtherEndNothingHappens) {
    const std::string name = UniqueName();
    COpeningEnd opener(name);
    EXPECT_FALSE(opener.IsValid());
    EXPECT_TRUE(opener.Send(std::string_view("x")));
    EXPECT_TRUE(opener.Poll());
    {
        // Lives only in this block, so that the check after it finds the name gone.
        CCreatingEnd creator(name, 64);
        EXPECT_TRUE(COpeningEnd(name).IsValid());
    }
    // The creating end removes its objects.
    EXPECT_FALSE(COpeningEnd(name).IsValid());
}

}  // namespace
