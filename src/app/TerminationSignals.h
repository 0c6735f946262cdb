#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <vector>

namespace korvalt {

// Turns the termination signals (SIGTERM, SIGINT, SIGHUP by default) into a Qt signal on the
// main thread, so that a kill or Ctrl+C ends the process through the normal quit path. The
// handler only writes one byte into a pipe; everything else runs in the event loop. One instance
// per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(const std::vector<int> &signalNumbers = defaultSignals(), QObject *parent = nullptr);
    ~TerminationSignals() override;

    static std::vector<int> defaultSignals();

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace korvalt
