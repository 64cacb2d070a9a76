#include "engine/forms/forms_ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <memory>

#include "platform/forms/error_boundary.h"

#include "platform/forms/interaction.h"
#include "platform/forms/off_event_loop.h"

namespace korvex::engine::forms {

using korvex::forms::interaction;

namespace {
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

void onEventLoopThread(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

void offEventLoop(const std::string& where, const std::function<void()>& work) {
    // korvex's print forms use the same worker: one way of waiting for a
    // printer while the window paints, and a quit asked for meanwhile does not
    // leave this thread joined on a worker that waits for it to show a box.
    static korvex::forms::OffEventLoop worker;
    korvex::forms::guarded(where, [&] { worker.run(work); });
}

void FormsUi::tell(std::string_view text, Notice kind) {
    QString t = q(text);
    onEventLoopThread([&] {
        if (kind == Notice::Information)
            interaction().tell(t, korvex::forms::kInformacionDelSistema,
                               korvex::forms::Icon::Information);
        else
            interaction().tell(t, korvex::forms::kMensajeDelSistema);
    });
}

void FormsUi::tellTitled(std::string_view title, std::string_view text) {
    QString t = q(text), ti = q(title);
    onEventLoopThread([&] { interaction().tell(t, ti); });
}

void FormsUi::note(std::string_view text) {
    QString t = q(text);
    onEventLoopThread([&] {
        if (onNote)
            onNote(t);
    });
}

void FormsUi::blocked(std::string_view text) {
    QString t = q(text);
    onEventLoopThread([&] {
        if (onBlocked)
            onBlocked(t);
    });
}

void FormsUi::stage(std::string_view text) {
    QString t = q(text);
    onEventLoopThread([&] {
        if (onStage)
            onStage(t);
    });
}

table::LockWait eventLoopRetry(int attempts, std::chrono::milliseconds interval) {
    struct State {
        int refused = 0;
        QElapsedTimer sinceLast;
    };
    auto st = std::make_shared<State>();
    const qint64 ms = interval.count();
    // Called after each refusal. A call long after the last one belongs to a
    // new wait, which starts counting again.
    return table::LockWait::withPrompt([st, attempts, ms] {
        if (!st->sinceLast.isValid() || st->sinceLast.elapsed() > 2 * ms + 100)
            st->refused = 0;
        if (++st->refused >= attempts) {
            st->refused = 0;
            st->sinceLast.invalidate();
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        st->sinceLast.restart();
        return true;
    });
}

}  // namespace korvex::engine::forms
