// The page "工作日志": a tree of periods, a grid of the entries of table KvT1_WorkLog in the chosen period, and a
// preview of the current entry's body; a tool bar adds, edits and deletes entries through the work-log editor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SysUtils.h"
#include "KvBaseFrame.h"

class TDataSet;
class TDataSource;
class TKvDbGridEh;
class TKvLabel;
class TKvPanel;
class TKvSplitter;
class TKvToolBar;
class TKvTreeNode;
class TKvTreeView;
class TKvWebBrowser;
class TUniQuery;

class TFrameWorkLog : public TKvFrame {
public:
    // The name of the preview file in the user's own temporary folder, and of the page shown from it.
    static constexpr const char* kPreviewFile = "kv_tmp_WorkLog_2010.mht";
    static constexpr const char* kPreviewPage = "kv_tmp_WorkLog_2010.htm";

    explicit TFrameWorkLog(TComponent* owner);
    ~TFrameWorkLog() override;

    TKvToolBar* KvToolBar1;
    TKvPanel* KvPanel1; // the period tree with its title
    TKvLabel* KvLabel1;
    TKvTreeView* KvTreeView1;
    TKvSplitter* KvSplitter1;
    TKvPanel* KvPanel2; // the entries and the preview
    TKvDbGridEh* KvDbGridEh1;
    TKvSplitter* KvSplitter2;
    TKvPanel* KvPanel3; // the current entry's date and subject
    TKvLabel* KvLabel4;
    TKvLabel* KvLabel5;
    TKvWebBrowser* KvWebBrowser1;
    std::unique_ptr<TUniQuery> QueryWorkLog;
    std::unique_ptr<TDataSource> DataSource1;

    // An editor opened by "新日志" is open and has not saved yet.
    bool Adding = false;
    bool FirstPreview = true;
    // The clock the periods and a new entry's date are taken from.
    std::function<kv::TDateTime()> Clock = kv::Now;

    void KvToolBar1Buttons0Click(TObject* sender); // 新日志
    void KvToolBar1Buttons1Click(TObject* sender); // 编辑
    void KvToolBar1Buttons2Click(TObject* sender); // 删除
    void KvTreeView1Change(TObject* sender, TKvTreeNode* node);
    void QueryWorkLogAfterScroll(TDataSet& dataSet);

    // The stored message of an entry, read for that row alone.
    std::string ReadContext(std::int64_t logNo) const;
    // Called by the editor after it saved the row: the adding ends, the row becomes current and is previewed.
    void EntrySaved(std::int64_t logNo);
    // The preview file and the page made from it.
    std::string PreviewFilePath() const;
    std::string PreviewPagePath() const;

private:
    void BuildControls();
    void BuildToolBar();
    void BuildTree();
    void ShowPreview(TDataSet& dataSet);

    std::string previewFolder_;
};

// Makes the page known to the page factory under its class name "TFrameWorkLog".
void RegisterWorkLogPage();
