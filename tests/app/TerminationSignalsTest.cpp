#include "app/TerminationSignals.h"

#include "support/EventLoop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace korvalt;

TEST(TerminationSignalsTest, SignalsArriveOnTheEventLoopInsteadOfEndingTheProcess)
{
    TerminationSignals watcher;
    QSignalSpy received(&watcher, &TerminationSignals::received);
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        received.clear();
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_TRUE(received.isEmpty()); // nothing runs inside the handler
        ASSERT_TRUE(test::processEventsUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received.takeFirst().at(0).toInt(), signalNumber);
    }
}

TEST(TerminationSignalsTest, DefaultActionsComeBackWhenTheWatcherEnds)
{
    {
        TerminationSignals watcher({SIGUSR1});
    }
    struct sigaction current { };
    ASSERT_EQ(::sigaction(SIGUSR1, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}
