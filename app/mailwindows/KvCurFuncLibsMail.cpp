// The routine of the common unit that opens the compose window: the one window of the program, on account 0, in
// HTML mode, addressed to a recipient.
#include "KvCurFuncLibsMail.h"

#include "KvConfig.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFrmWriteMail.h"
#include "KvHtmlEditor.h"
#include "KvSkinCombobox.h"

namespace {

void OpenComposeWindow(const QString& recipient)
{
    TKvMailConfig* account = KvDModule ? KvDModule->ProgConfig()->GetMailConfig(0) : nullptr;
    if (!account)
        return;
    TFrmWriteMail* window = FrmWriteMail ? FrmWriteMail : Create<TFrmWriteMail>(Application);
    window->Account = account;
    // Written from here, the mail belongs to no mail page: its sends must not reach one that may be gone.
    window->MailPage = nullptr;
    // The sender list of an open window keeps its entries; the address joins it only when it lacks it.
    const QString sender = QString::fromStdString(account->EmailAddress());
    TStringList& senders = window->KvSkinCombobox1->Items();
    int index = senders.IndexOf(sender);
    if (index < 0)
        index = senders.Add(sender);
    window->KvSkinCombobox1->SetItemIndex(index);
    window->EdtSEndTo->SetText(recipient);
    // HTML mode, the editor filling its place without a frame; a window in HTML mode keeps what its editor holds.
    if (!window->HtmlShown())
        window->SwitchToHtml();
    window->KvHtmlEditor1->SetShowFrame(false);
    window->KvHtmlEditor1->SetAlign(alClient);
    window->Show();
}

} // namespace

void KvCurFuncLibs::RegisterComposeWindow() { RegisterComposeOpener(OpenComposeWindow); }
