// The process-wide registry of skin images (loaded once by element name, shared by every control that draws from
// them) and the built-in skin configuration with the metrics that belong to the images.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Messages.h"
#include "PngImage.h"

class TCanvas;
class TKvHintInfo;
class TKvSkinManagers;

// Sent (synchronously) to windowed clients when their skin image changed; no parameters.
constexpr unsigned WM_KVSKINCHANGED = WM_USER + 2010;

// What the registry asks of a control that draws from a skin image; the control bases implement it.
class TKvSkinClient {
public:
    virtual ~TKvSkinClient() = default;
    virtual bool SkinClientVisible() const = 0;  // the control's own Visible
    virtual bool SkinClientWindowed() const = 0; // a windowed control (with or without a window yet)
    virtual QObject* SkinClientWindow() = 0;     // a windowed control's window once it has one, else nullptr
    virtual void SkinClientInvalidate() = 0;     // repaints a windowless control
};

// Makes the hint info of an element (the class reference of the tool bar's hint); nullptr passes none.
using TKvHintInfoClass = std::shared_ptr<TKvHintInfo> (*)();

// One loaded skin image and the controls that draw from it.
class TKvControlSkinManager : public TPersistent {
public:
    TKvControlSkinManager();
    ~TKvControlSkinManager() override;

    // Draws SrcRect of the image into DestRect, scaled: a PNG with its alpha, a bitmap opaque.
    void DrawPart(TCanvas& canvas, const TRect& srcRect, const TRect& destRect) const;
    // Draws SrcRect leaving out KeyColor; a PNG is drawn like DrawPart unless FromImageCanvas.
    void DrawTransparent(TCanvas& canvas, const TRect& srcRect, const TRect& destRect, TColor keyColor,
                         bool fromImageCanvas) const;
    TColor GetPixel(int x, int y) const; // clNone outside the image
    int GetWidth() const;
    int GetHeight() const;
    bool IsEmpty() const;

    void AddControl(TKvSkinClient* control);    // a non-nil control, listed once
    void RemoveControl(TKvSkinClient* control); // when listed
    const std::vector<TKvSkinClient*>& Clients() const { return clients_; }

    const QString& GetName() const { return name_; }
    bool IsPng() const { return isPng_; }
    bool IsUpdating() const { return updateCount_ > 0; }
    TKvHintInfo* HintInfo() const { return hintInfo_.get(); }
    const TBitmap& Bitmap() const { return bitmap_; }
    const TPngImage& Png() const { return png_; }

    void AssignBitmap(const TGraphic& graphic); // replaces the bitmap; its change goes out to the clients
    void Assign(const TPersistent& source) override;
    virtual void Changed();
    void ImageChanged(); // the broadcast to the clients

private:
    friend class TKvSkinManagers;

    std::vector<TKvSkinClient*> clients_;
    TBitmap bitmap_;
    TPngImage png_;
    int updateCount_ = 0;
    bool pendingChange_ = false;
    bool isPng_ = false;
    std::shared_ptr<TKvHintInfo> hintInfo_;
    QString name_;
};

// The built-in configuration, an XML document made in memory.
class TKvSkinConfig {
public:
    explicit TKvSkinConfig(TKvSkinManagers* owner);

    // The integer value of the first element of that name (depth-first); Default when either is missing.
    int ReadInteger(const QString& element, const QString& valueName, int defaultValue) const;
    bool IsPngRes(const QString& element) const; // false when the element or the value is missing
    int GetTitleHeight() const { return ReadInteger("SkinForm", "TitleHeight", 31); }
    int GetBottomHeight() const { return ReadInteger("SkinForm", "BottomHeight", 7); }
    int GetCloseWidth() const { return ReadInteger("SkinForm", "CloseWidth", 42); }
    int GetMaxWidth() const { return ReadInteger("SkinForm", "MaxWidth", 26); }
    int GetMinWidth() const { return ReadInteger("SkinForm", "MinWidth", 25); }
    int GetRSplit() const { return ReadInteger("SkinForm", "RSplit", 6); }
    const pugi::xml_document& Document() const { return document_; }
    TKvSkinManagers* Owner() const { return owner_; }

private:
    pugi::xml_node Find(const QString& element) const;

    pugi::xml_document document_;
    TKvSkinManagers* owner_;
};

// The registry: element name -> loaded image, plus the configuration and two cached colours.
class TKvSkinManagers {
public:
    // ProgramModule: where an empty Module looks (the program's own resources unless a test says otherwise).
    explicit TKvSkinManagers(const QString& programModule = {});
    ~TKvSkinManagers();
    TKvSkinManagers(const TKvSkinManagers&) = delete;
    TKvSkinManagers& operator=(const TKvSkinManagers&) = delete;

    // The image of the element, loaded on first use, with Control added to its clients; nullptr when the resource
    // is missing or empty. An empty Module is the program's own resources.
    TKvControlSkinManager* GetSkinManager(const QString& name, TKvSkinClient* control = nullptr,
                                          const QString& module = {}, TKvHintInfoClass hintInfoClass = nullptr);
    TKvControlSkinManager* FindSkinManager(const QString& name) const; // never loads
    TColor GetClientColor();                                            // "SkinForm" (2, TitleHeight + 17)
    TColor GetFrameColor();                                             // "Menu" (0, 6) to (1, 6) at 67 %
    TKvSkinConfig& Config() { return *config_; }
    int Count() const { return int(images_.size()); }

private:
    struct Entry {
        QString name;
        std::unique_ptr<TKvControlSkinManager> image;
    };
    std::vector<Entry> images_;
    QString programModule_;
    TColor frameColor_ = -1;
    TColor clientColor_ = -1;
    std::unique_ptr<TKvSkinConfig> config_;
};

// The one registry of the process: made when the program starts, freed when it ends.
extern TKvSkinManagers* SkinManagers;
void KvSkinManagerInitialization(); // makes SkinManagers when there is none
void KvSkinManagerFinalization();   // frees it; call before the application object goes
