// What the tests of the work-log and accounts windows share: the data module over a test copy of the keyed
// database, the message boxes answered and recorded as they come, and pixel counts of rendered grids.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KvAppPictures.h"
#include "KvControlsTest.h"
#include "KvDataModule.h"
#include "KvMsgDlgs.h"
#include "KvSkinManager.h"
#include "KvToolBar.h"
#include "KvTestDatabase.h"
#include "LiteConnection.h"

namespace kvtest {

// The data module of a test: the engine and a copy of the ready-made database in a folder of the test's own.
class TestDataModule {
public:
    TestDataModule()
    {
        const TKvFolders folders{folder_.Path() + "/", folder_.Path() + "/"};
        module_ = std::make_unique<TKvDModule>(folders, [](const std::string& message) { errors.push_back(message); });
        module_->ImageList1 = KvAppPictures::MakeImageList1();
    }
    TKvDModule& Module() { return *module_; }
    const std::string& Folder() const { return folder_.Path(); }

    // One value of a statement run directly on the connection.
    SqlValue Scalar(const std::string& sql, const std::vector<SqlValue>& params = {})
    {
        TLiteStatement statement(module_->DbConnection.Lite(), sql);
        statement.BindAll(params);
        return statement.Step() ? statement.Column(0) : SqlValue{};
    }
    std::int64_t Count(const std::string& table) { return std::get<std::int64_t>(Scalar("select count(*) from " + table)); }
    void Exec(const std::string& sql, const std::vector<SqlValue>& params = {})
    {
        module_->DbConnection.ExecuteDirect(sql, params);
    }

    static inline std::vector<std::string> errors;

private:
    DatabaseFolder folder_;
    std::unique_ptr<TKvDModule> module_;
};

// A message box as it was shown.
struct ShownBox {
    QString caption;
    QString text;
};

// While it lives, every message box that comes up is recorded and answered with the button the answer function
// picks (OK, else Yes, by default).
class BoxAnswerer {
public:
    using Answer = std::function<TMsgDlgBtn(const ShownBox& box)>;

    explicit BoxAnswerer(Answer answer = {}) : answer_(std::move(answer))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    std::vector<ShownBox> boxes;

    QStringList Texts() const
    {
        QStringList texts;
        for (const ShownBox& box : boxes)
            texts << box.text;
        return texts;
    }

private:
    void Poll()
    {
        auto* form = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || form == answered_)
            return;
        answered_ = form;
        ShownBox box{form->Caption(), form->Message() ? form->Message()->Caption() : QString()};
        boxes.push_back(box);
        TMsgDlgBtn button = form->Button(mbOK) ? mbOK : mbYes;
        if (answer_)
            button = answer_(box);
        if (TKvSpeedButton* b = form->Button(button)) {
            form->activateWindow();
            (void)QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs());
            MouseClick(b, TPoint(b->Width() / 2, b->Height() / 2));
        } else
            form->SetModalResult(mrCancel);
    }

    Answer answer_;
    QTimer timer_;
    QPointer<TMsgForm> answered_;
};

// Moves the mouse onto the point and clicks there, as a user's hand does (controls that track the mouse see it come).
inline void MoveAndClick(TControl* control, const TPoint& point)
{
    // The window system drops a move to where the mouse already is: it comes from a pixel away.
    MouseMove(control, TPoint(point.x() > 0 ? point.x() - 1 : point.x() + 1, point.y()));
    MouseMove(control, point);
    MouseClick(control, point);
}

// A tool bar button clicked at its middle.
inline void ClickToolButton(TKvToolBar* bar, int index)
{
    const TRect r = bar->Buttons().GetItem(index)->ButtonRect;
    ASSERT_FALSE(r.IsEmpty()) << index;
    MoveAndClick(bar, TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
}

// Clicks into an edit, selects its text and types over it with the window's own key events (ASCII).
template <class Edit>
void TypeInto(Edit* edit, const QString& text)
{
    MouseClick(edit, TPoint(edit->ClientWidth() / 2, edit->ClientHeight() / 2));
    edit->SelectAll();
    QWindow* window = WindowOf(edit);
    QTest::keyClick(window, Qt::Key_Delete);
    for (const QChar ch : text)
        QTest::keyClick(window, ch.toLatin1());
}

// Pixels of a picture that are clearly red (text drawn in red, smoothed or not).
inline int RedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 170 && qGreen(p) < 100 && qBlue(p) < 100)
                ++count;
        }
    return count;
}

} // namespace kvtest
