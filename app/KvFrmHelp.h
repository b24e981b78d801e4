// The help window: one window, reused, that shows the topics of the help file "Quillmate.chm" read with chmlib.
#pragma once

#include <memory>
#include <string>

#include "FrmBase1.h"

class TKvHelpFile;

class TFrmHelp : public TFormBase1 {
public:
    explicit TFrmHelp(TComponent* owner);
    ~TFrmHelp() override;

    // The help window, nullptr before the first topic was shown.
    static TFrmHelp* Instance();
    // Shows the topic (a file name stored in the help file; bytes) of the file in the help window, made on first
    // use. A file chmlib cannot read is handed to the desktop's own viewer instead.
    static void ShowTopic(const QString& file, const std::string& topic);

    const QString& File() const { return file_; }
    const std::string& Topic() const { return topic_; }

private:
    void Open(const QString& file, std::unique_ptr<TKvHelpFile> help, const std::string& topic);

    QString file_;
    std::string topic_;
    std::unique_ptr<TKvHelpFile> help_;
};
