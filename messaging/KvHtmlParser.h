// Loads an HTML text into a document and exposes its elements and tables; saves the document back to text.
// A parser owns its document and may live on any thread; loading is synchronous, so a loaded document is complete.
#pragma once

#include "KvHtmlElement.h"

#include <istream>
#include <memory>
#include <string>
#include <string_view>

class TKvHtmlParser {
public:
    // Starts with an empty document: Tables over it (no tables), Elements bound to nothing.
    TKvHtmlParser();

    // Loads the text (UTF-8); afterwards Elements and Tables describe the new document.
    void LoadFromString(std::string_view text);
    // Loads the stream from its start to its end; rebinds Elements, while Tables keeps its former binding.
    void LoadFromStream(std::istream& stream);
    // The document's HTML text, up to the first zero byte.
    std::string SaveToString() const;

    THtmlDocument& Document() { return *document_; }

    TKvTableCollection Tables;
    TKvWebElementCollection Elements;

private:
    void Load(std::string_view text);

    std::shared_ptr<THtmlDocument> document_;
    TKvWebCombobox combobox_;
};

// The bytes of a stream from its start to its end; the position is left at the end.
std::string ReadWholeStream(std::istream& stream);
