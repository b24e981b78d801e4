// What the tests of the Fetion page and its dialogs share: a program folder of their own with the data module open
// on it (the history page and the pictures come from the build's program folder), the scripted Fetion service with
// an account of three groups of two buddies and one ungrouped buddy, message boxes answered with real clicks, and
// typing with real keys.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "BlockSocket.h"
#include "KvAppPictures.h"
#include "KvControlsTest.h"
#include "KvDataModule.h"
#include "KvFetion.h"
#include "KvFetionPeer.h"
#include "KvFetionSession.h"
#include "KvMsgDlgs.h"
#include "KvTestDatabase.h"
#include "UniQuery.h"

namespace kvtest {

const std::string kZhang = "sip:100000001@fetion.com.cn;p=101"; // "同事", online later in some tests
const std::string kLi = "sip:100000002@fetion.com.cn;p=102";    // "朋友", no local name, hidden number
const std::string kSan = "sip:100000003@fetion.com.cn;p=103";   // ungrouped

// Groups in the service's order: "朋友" (2), "同事" (1), "客户" (3), two buddies each, and one ungrouped buddy.
inline FetionAccount FetionTestAccount()
{
    FetionAccount a;
    a.groups = {{"2", "朋友"}, {"1", "同事"}, {"3", "客户"}};
    a.buddies = {
        {kZhang, "老张", "1", "zhang", "13800000001", "忙"},
        {kLi, "", "2", "li", "", ""},
        {"sip:100000004@fetion.com.cn;p=104", "", "2", "", "13800000004", ""},
        {"sip:100000005@fetion.com.cn;p=105", "王五", "1", "wang", "13800000005", ""},
        {"sip:100000006@fetion.com.cn;p=106", "赵六", "3", "zhao", "13800000006", ""},
        {"sip:100000007@fetion.com.cn;p=107", "", "3", "qian", "13800000007", ""},
        {kSan, "小三", "", "san", "13800000003", ""},
    };
    return a;
}

// Sets a client onto the scripted service: its hosts, domains and trusted certificate, the wait limit as its
// time-out and a conversation's look for data of 50 ms instead of 5 s.
inline void UseService(TKvFetion& client, const FetionPeer& peer)
{
    client.SessionPool().SetReadWait(50);
    client.SetNavigationHost(peer.NavigationHost());
    client.SetSignInHost(peer.SignInHost());
    client.SetServiceDomains(FetionPeer::ServiceDomains());
    client.Http().Sock().SetSSLCAFile(peer.CaFile());
    client.SetTimeout(WaitLimitMs());
}

// Answers the program's message boxes in order with real clicks, and remembers what they said.
class BoxAnswers {
public:
    struct Box {
        QString caption;
        QString text;
        TMsgDlgButtons buttons;
    };

    BoxAnswers()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    // The next box is answered with that button.
    BoxAnswers& Then(TMsgDlgBtn button)
    {
        answers_.push_back(button);
        return *this;
    }
    bool AllAnswered() const { return seen.size() >= answers_.size(); }

    std::vector<Box> seen;

private:
    void Tick()
    {
        if (seen.size() >= answers_.size())
            return;
        auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        // A box whose answer is given stays on the screen until its modal loop has returned: it is not the next one.
        if (!box || !box->isVisible() || box->ModalResult() != mrNone || answering_)
            return;
        answering_ = true;
        seen.push_back({box->Caption(), box->Message() ? box->Message()->Caption() : QString(), box->Buttons()});
        TKvSpeedButton* button = box->Button(answers_[seen.size() - 1]);
        if (button)
            MouseClick(button, TPoint(button->Width() / 2, button->Height() / 2));
        else
            box->Close();
        answering_ = false;
    }

    QTimer timer_;
    std::vector<TMsgDlgBtn> answers_;
    bool answering_ = false;
};

// Runs steps one after another, each once its condition holds, from a timer: for what happens while a click's
// handler is still running (a sign-in).
class Steps {
public:
    Steps()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    Steps& When(std::function<bool()> condition, std::function<void()> action)
    {
        steps_.push_back({std::move(condition), std::move(action)});
        return *this;
    }
    bool Done() const { return next_ == steps_.size(); }
    std::size_t Next() const { return next_; }

private:
    void Tick()
    {
        if (busy_ || next_ >= steps_.size() || !steps_[next_].first())
            return;
        busy_ = true;
        steps_[next_++].second();
        busy_ = false;
    }
    QTimer timer_;
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps_;
    std::size_t next_ = 0;
    bool busy_ = false;
};

// Clicks a control in its middle.
inline void Click(TControl* control) { MouseClick(control, TPoint(control->Width() / 2, control->Height() / 2)); }

// Types into the focused control of the control's window, as a user's keys (text outside Latin-1 as the input
// method hands it over).
inline void Type(TControl* control, const QString& text)
{
    QWindow* window = WindowOf(control);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80 && ch.unicode() >= 0x20)
            QTest::keyClick(window, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

inline void Key(TControl* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(WindowOf(control), key, modifiers);
}

// A program folder with the ready-made database, and the data module open on it; the program's files (history
// page, pictures, engine library) are read from the build's program folder.
class FetionTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Title = QStringLiteral("Quillmate");
        dm = std::make_unique<TKvDModule>(TKvFolders{ProgramDir() + "/", db.Path() + "/"},
                                          [this](const std::string& m) { errors.push_back(m); });
        ASSERT_TRUE(errors.empty()) << errors.front();
        dm->ImageList1 = KvAppPictures::MakeImageList1();
    }
    void TearDown() override
    {
        dm.reset();
        Pump(20);
    }

    // The contacts page's query on the one connection.
    std::unique_ptr<TUniQuery> ContactQuery()
    {
        auto query = std::make_unique<TUniQuery>(KvDModule->DbConnection);
        query->SQL.SetText("select *,case sex when 0 then '男' when 1 then '女' else '男' end as Sex_1 from "
                           "KVT0_Contact where 1=1");
        query->Open();
        return query;
    }

    DatabaseFolder db;
    std::unique_ptr<TKvDModule> dm;
    std::vector<std::string> errors;
};

} // namespace kvtest
