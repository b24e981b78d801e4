// The lead search window "商机搜寻": searches the yellow-pages site by keyword and region, lists the companies of a
// result page, pages through the results and saves chosen companies as leads.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "DataSource.h"
#include "FrmBase1.h"
#include "KvHttpPostData.h"

class KvFormClient;
class TKvCustomCombobox;
class TKvDbGridEh;
class TKvHtmlParser;
class TKvHttpRequest;
class TKvLabel;
class TKvListItem;
class TKvListView;
class TKvMenu;
class TKvSkinCombobox;
class TKvSkinEdit;
class TKvSpeedButton;
class TKvWebTable;
class TUniQuery;

namespace KvFrmSjSx {
// Waits that long in 1-ms sleeps, handling the window messages between them; ends early once Stop answers true.
void WaitPumping(int milliseconds, const std::function<bool()>& stop = {});
} // namespace KvFrmSjSx

class TFormSjSx : public TFormBase1 {
public:
    // The page count while it is unknown.
    static constexpr int kUnknownPageCount = 10000;
    // A result page holds at least this many tables; a shorter one is fetched again.
    static constexpr int kLeastTables = 20;
    // Fetches of a short page after the first one; after the last the search fails.
    static constexpr int kRetries = 16;
    // The request's own time-outs, and how long the window waits for an answer before one last second.
    static constexpr int kTimeout = 30000;
    static constexpr int kWaitLimit = 29000;

    explicit TFormSjSx(TComponent* owner);
    ~TFormSjSx() override;

    KvFormClient* KvFormClient1 = nullptr;
    TKvLabel* KvLabel1 = nullptr; // "关键字"
    TKvSkinEdit* EdtSearch = nullptr;
    TKvLabel* KvLabel2 = nullptr; // "区域"
    TKvSkinCombobox* CompMainAdd = nullptr;
    TKvSkinCombobox* CmbSmallAddr = nullptr;
    TKvSpeedButton* KvSpeedButton1 = nullptr; // "搜索"
    TKvSpeedButton* KvSpeedButton2 = nullptr; // "下一页"
    TKvSpeedButton* KvSpeedButton3 = nullptr; // "收藏"
    TKvListView* KvListView1 = nullptr;
    TKvDbGridEh* KvDbGrid1 = nullptr;
    std::unique_ptr<TUniQuery> QuerySjSc;
    std::unique_ptr<TUniQuery> UniQuery1;
    TDataSource DataSource1;
    TKvMenu* KvMenu1 = nullptr;
    std::unique_ptr<TKvHttpRequest> HttpRequest;
    std::unique_ptr<THTTPPostData> PostData;

    int PageNo() const { return pageNo_; }
    int PageCount() const { return pageCount_; }
    bool Cancelled() const;

    void FormCreate(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);
    void FormKeyDown(TObject* sender, unsigned short& key, TShiftState shift);
    void CmbMainAddChange(TObject* sender);
    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvSpeedButton3Click(TObject* sender);
    void KvListView1Change(TObject* sender, int itemIndex);
    void KvListView1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void SaveAllResults(TObject* sender);

    void RegInitStation();
    bool SearchFirstPage();
    bool SearchNextPage();
    void ParseResultPage(const std::string& text, bool nextPage);

private:
    // The search the list shows: what "下一页", "收藏" and the caption use, whatever the controls show since.
    struct TShownSearch {
        QString keyword;
        QString provinceText;
        QString cityText;
        std::string provinceId;
        std::string cityCode;
    };
    // One request as sent, so that a retry sends the same bytes again.
    struct TLeadRequest {
        std::string method;
        std::string url;
        std::string body;
    };

    void BuildControls();
    void BuildMenu();
    bool TakeShownSearch();
    bool SendAndWait(const TLeadRequest& request, bool firstPage);
    bool WaitForAnswer(int milliseconds);
    // Whether the answer that came is a page (a 2xx status, whole); failure_ says why not.
    bool AnswerIsPage();
    void ShowProgress(bool firstPage);
    void HideProgress();
    void Resend(bool nextPage, TKvHtmlParser& parser);
    void ReadResultTables(TKvHtmlParser& parser);
    void AddCompany(TKvWebTable& table);
    void ReadPagingLinks(TKvWebTable& table);
    void ShowCount(const std::string& count);
    void ClearResults();
    void UpdateNextPageButton();
    // Saves the item as a lead unless a lead of that name exists; true when it added one.
    bool SaveResult(const TKvListItem& item);
    // The error box, with the reason of the last failed request under it when one is known.
    void ShowSearchFailed();

    TShownSearch shown_;
    TLeadRequest lastRequest_;
    int pageNo_ = 0;
    int pageCount_ = kUnknownPageCount;
    bool cancel_ = false;
    std::string failure_;  // why the last request failed; empty when it did not, or nobody knows
};
