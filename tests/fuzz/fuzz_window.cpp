// Fuzzes the real business logic behind the real window: the input is a sequence of operations. Replies come, fail or
// stay out, buttons are pressed, URLs edited, the timer ticks, files and running systems change; while a message box is
// open, replies and ticks go on, and whatever they lead to happens inside its event loop. Each event is compared with
// the model's, and what the window shows before each operation.
#include "choices.h"
#include "fuzz_start.h"
#include "tavrin_update_bl.h"
#include "tavrin_update_widget.h"
#include "window_model.h"
#include "window_surroundings.h"
#include "window_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Logic = TavrinUpdateBusinessLogic;

constexpr int MOST_OPERATIONS = 60;
constexpr int MOST_BOXES = 3; // open at the same time

const QEvent::Type NEXT_OPERATION = static_cast<QEvent::Type>(QEvent::registerEventType());

// The URL of a patch source, normalised already.
const QStringList START_URLS{"", "http://host.test/a/", "file:///srv/a/", "ftp://host.test/"};
const QStringList TYPED_URLS{"http://host.test/b",
                             "file:///srv/b/index.html",
                             "file:///srv/INDEX.HTML",
                             "",
                             "b",
                             "http://[::1",
                             "http://a b/",
                             "http://u:secret@host.test/c/",
                             "<b>http://x</b>",
                             "http://host.test/d?q#f",
                             "file://host.test/e",
                             "\u00e4://x"};

WindowStart startOf(Choices& choices)
{
    WindowStart start;
    start.releaseIsOverridden = choices.once(8);
    start.isVerbose = choices.once(4);
    start.url = choices.one(START_URLS);
    return start;
}

/** One run of the window, from its start to the end of the input. */
class WindowRun : public QObject
{
public:
    explicit WindowRun(Choices& inputChoices)
        : choices(inputChoices)
        , surroundings(choices)
        , start(startOf(choices))
        , model(start)
        , logic(QStringLiteral("tavrin_update"))
    {
        surroundings.listener = [this](const QString& event) {
            model.happens(event);
        };
        connect(&logic, &Logic::appendProgress, this, [this](const QString& text) { model.happens("log:" + text); });
        connect(&logic, &Logic::processFailed, this, [this](const QString& text) { model.happens("fail:" + text); });
        connect(&logic, &Logic::updatePatchStatus, this, [this] { model.happens("status"); });
        connect(&logic, &Logic::patchListReady, this, [this] { model.happens("ready"); });
        Logic::CommandLineOptions options;
        options.apply = true;
        options.showProposed = false;
        options.terminal = false;
        options.verbose = start.isVerbose;
        options.release = start.releaseIsOverridden ? QStringLiteral("5.8") : QString();
        options.url = start.url;
        compare(logic.initialize(options), QString(), "initialize()");
        window = std::make_unique<TavrinUpdateWidget>(logic);
        view = std::make_unique<WindowView>(*window);
        if (choices.once(4)) {
            window->show();
        }
        qApp->installEventFilter(this);
    }

    ~WindowRun() override
    {
        qApp->removeEventFilter(this);
    }

    void run()
    {
        model.beginExecute();
        logic.execute();
        model.end();
        goOn();
        loop.exec();
        require(boxes.isEmpty(), "no message box is left");
        checkFolders();
    }

    // A message box that is shown waits in an event loop of its own. The timer ticks only when the input says so.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) != nullptr &&
            watched->parent() == window.get() && !isTicking) {
            return true;
        }
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr) {
            goOn();
        }
        return false;
    }

protected:
    void customEvent(QEvent* event) override
    {
        require(event->type() == NEXT_OPERATION, "the event is one of this class");
        noteBox();
        view->check(model.shown());
        checkLogic();
        ++operationCount;
        if (choices.atEnd() || operationCount > MOST_OPERATIONS) {
            if (boxes.isEmpty()) {
                loop.quit();
            } else {
                closeBox();
            }
        } else if (boxes.count() >= MOST_BOXES || (!boxes.isEmpty() && choices.once(2))) {
            closeBox();
        } else {
            operate();
            goOn();
        }
    }

private:
    void goOn()
    {
        QCoreApplication::postEvent(this, new QEvent(NEXT_OPERATION));
    }

    void noteBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && !boxes.contains(box)) {
            boxes << box;
            model.happens(boxEvent(box->text(), box->detailedText()));
        }
    }

    // Its event loop ends when this event has been handled.
    void closeBox()
    {
        QMessageBox* box = boxes.takeLast();
        const bool proceeds = choices.once(2);
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        model.setProceeds(proceeds);
        if (proceeds && yes != nullptr) {
            yes->click();
        } else {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); // reject() would choose no button
            QCoreApplication::sendEvent(box, &key);
        }
    }

    // Behind a message box the window takes no input, but replies and ticks go on.
    void operate()
    {
        const bool isInBox = !boxes.isEmpty();
        switch (choices.below(isInBox ? 6 : 10)) {
        case 0:
        case 1:
        case 2:
            answerRequest();
            break;
        case 3:
            refreshTable();
            break;
        case 4:
            changeSystems();
            break;
        case 5:
            surroundings.disturbFiles();
            break;
        case 6:
        case 7:
            pressApply();
            break;
        case 8:
            editUrl();
            break;
        default:
            pressOverride();
            break;
        }
    }

    void answerRequest()
    {
        if (surroundings.requests.isEmpty()) {
            return;
        }
        const int position = choices.below(qMin(surroundings.requests.count(), 256));
        const OpenRequest request = surroundings.requests.takeAt(position);
        require(request.reply != nullptr, "a reply lives until it was handled");
        const NetworkAnswer answer = answerTo(request.isForList, choices);
        model.beginAnswer(request, answer);
        request.reply->finish(answer);
        model.end();
    }

    void refreshTable()
    {
        auto* timer = window->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        if (timer->isActive()) {
            compare(timer->interval(), 1000, "the time between refreshes");
            model.beginTableRefresh();
            QTimerEvent tick(timer->timerId());
            isTicking = true;
            QCoreApplication::sendEvent(timer, &tick);
            isTicking = false;
            model.end();
        }
    }

    void changeSystems()
    {
        surroundings.systems.clear();
        const int count = choices.below(4);
        for (int i = 0; i < count; ++i) {
            Pidrtsys system = {};
            const QByteArray version = choices.one(QList<QByteArray>{"5.9", "5.8", "", "5.9 "});
            std::copy(version.cbegin(), version.cend(), system.version);
            surroundings.systems.push_back(system);
        }
    }

    void pressApply()
    {
        auto* button = view->part<QPushButton>("applyButton");
        if (button->isEnabled()) {
            model.beginApply();
            button->click();
            model.end();
        }
    }

    void editUrl()
    {
        auto* field = view->part<QLineEdit>("urlLineEdit");
        require(field->isReadOnly() == start.url.isEmpty(), "a URL can be edited where one was given");
        auto* button = view->part<QPushButton>("defaultUrlButton");
        require(button->isHidden() == start.url.isEmpty(), "the default is offered where a URL was given");
        if (!start.url.isEmpty() && choices.once(4)) {
            model.beginUrlEdit(model.defaultUrl());
            button->click();
        } else {
            if (!start.url.isEmpty()) {
                field->setText(choices.one(TYPED_URLS));
            }
            model.beginUrlEdit(field->text());
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &key);
        }
        model.end();
    }

    void pressOverride()
    {
        auto* box = view->part<QCheckBox>("overrideCautionCheckBox");
        if (!view->part<QWidget>("warningWidget")->isHidden()) {
            model.beginOverrideClick(!box->isChecked());
            box->click();
            model.end();
        }
    }

    void checkLogic() const
    {
        compare(logic.getPatchCount(), model.patchCount(), "the number of patches");
        require(logic.updatesNeeded() == model.updatesAreNeeded(), "whether patches are missing");
        compare(logic.getPatchName(), QStringLiteral(" "), "no walk is left unfinished");
    }

    // Downloads go into one folder; where the input has removed it, into the installation itself.
    void checkFolders() const
    {
        for (const char* name : {"5.8", "5.9/bin", "5.9/data/pf", "5.9/include", "5.9/lib", "5.9/man/man1"}) {
            const QDir folder(QStringLiteral("/opt/tavrin/") + QString::fromLatin1(name));
            require(folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), name);
        }
    }

    Choices& choices;
    WindowSurroundings surroundings;
    WindowStart start;
    WindowModel model;
    Logic logic;
    std::unique_ptr<TavrinUpdateWidget> window;
    std::unique_ptr<WindowView> view;
    QEventLoop loop;
    QList<QMessageBox*> boxes;
    int operationCount = 0;
    bool isTicking = false;
};

} // namespace

int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing<QApplication>(*argc, *argv);
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Choices choices(inputOf(data, size));
    WindowRun run(choices);
    run.run();
    return 0;
}
