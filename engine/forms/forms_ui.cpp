#include "engine/forms/forms_ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "platform/forms/interaction.h"

namespace korvex::engine::forms {

using korvex::forms::interaction;

namespace {
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

void FormsUi::tell(std::string_view text, Notice kind) {
    if (kind == Notice::Information)
        interaction().tell(q(text), korvex::forms::kInformacionDelSistema,
                           korvex::forms::Icon::Information);
    else
        interaction().tell(q(text), korvex::forms::kMensajeDelSistema);
}

void FormsUi::tellTitled(std::string_view title, std::string_view text) {
    interaction().tell(q(text), q(title));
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
