// The help window: one window, reused, that shows the topics of the help file "Quillmate.chm".
#pragma once

#include <QString>
#include <string>

class TFrmHelp {
public:
    // Shows the topic (a file name stored in the help file; bytes) of the file. A file chmlib cannot read is
    // handed to the desktop's own viewer.
    static void ShowTopic(const QString& file, const std::string& topic);
};
