/*
 * Keeps one loaded skin image per element name for the whole process, and builds the in-memory XML
 * configuration that says which elements are PNG resources and gives their metrics. GetSkinManager
 * looks up an image by name or loads it from resources, using IsPngRes to pick the PNG or the
 * bitmap loader, and adds the asking control to that image's clients. A change to either image
 * object runs ImageChanged, which repaints windowless clients and sends WM_KVSKINCHANGED to
 * windowed clients that have a window. A static unit object makes the global SkinManagers when the
 * program loads and frees it at exit.
 */
#include "KvSkinManager.h"

#include "Canvas.h"
#include "KvCommonFuncs.h"
#include "Resources.h"

TKvSkinManagers* SkinManagers = nullptr;

namespace {

// The colours of the built-in images, for a reader whose image is missing.
constexpr TColor kBuiltInClientColor = RGB(240, 248, 253);
constexpr TColor kBuiltInFrameColor = RGB(100, 171, 202);

// One value of a built-in element, both pointing at string literals.
struct Value {
    const char* name;
    const char* text;
};

struct Element {
    const char* name;
    std::vector<Value> values;
};

// Built on first call and kept for the life of the process.
const std::vector<Element>& BuiltInElements()
{
    static const std::vector<Element> elements = {
        {"SkinForm",
         {{"PngRes", "false"}, {"TitleHeight", "31"}, {"BottomHeight", "7"}, {"RSplit", "6"}, {"CloseWidth", "42"},
          {"MaxWidth", "26"}, {"MinWidth", "25"}, {"SysBtnH", "18"}, {"TitleLeftR", "8"}, {"ClipRgnW", "3"},
          {"BtnSplit", "0"}}},
        {"SystemButton", {{"PngRes", "true"}}},
        {"Button", {{"PngRes", "false"}, {"LeftRSplit", "6"}}},
        {"Menu",
         {{"PngRes", "true"}, {"HasClipRgn", "true"}, {"ClipRgnW", "3"}, {"IconW", "29"}, {"TopBottomH", "3"},
          {"CheckRectL", "14"}, {"CheckRectT", "18"}, {"SplitL", "5"}}},
        {"trackbarDrag", {{"PngRes", "true"}}},
        {"ToolBtn", {{"PngRes", "true"}}},
        {"ScrollBar", {{"PngRes", "true"}}},
        {"CheckRadiobtn", {{"PngRes", "true"}}},
        {"OutLookbar", {{"PngRes", "true"}}},
        {"Edit", {{"PngRes", "true"}}},
        {"Combobox", {{"PngRes", "true"}}},
        {"TabControl", {{"PngRes", "true"}}},
    };
    return elements;
}

void AddText(pugi::xml_node parent, const char* name, const char* text)
{
    // Makes a child element holding only the text, e.g. <TitleHeight>31</TitleHeight>.
    parent.append_child(name).text().set(text);
}

} // namespace

// The embedded resources live in this static library; make sure they are registered whenever it is linked.
static void InitSkinResources() { Q_INIT_RESOURCE(skin); }

// ---- TKvControlSkinManager

TKvControlSkinManager::TKvControlSkinManager()
{
    // Loading or assigning either image fires OnChange, so the change reaches every client at
    // once.
    bitmap_.OnChange = [this] { ImageChanged(); };
    png_.OnChange = [this] { ImageChanged(); };
}

TKvControlSkinManager::~TKvControlSkinManager()
{
    // Nothing the images do while they are being destroyed can call back into this object.
    bitmap_.OnChange = nullptr;
    png_.OnChange = nullptr;
}

void TKvControlSkinManager::DrawPart(TCanvas& canvas, const TRect& srcRect, const TRect& destRect) const
{
    if (isPng_)
        canvas.AlphaBlt(destRect, png_.Image(), srcRect);
    else
        canvas.StretchBlt(destRect, bitmap_.Image(), srcRect);
}

void TKvControlSkinManager::DrawTransparent(TCanvas& canvas, const TRect& srcRect, const TRect& destRect,
                                            TColor keyColor, bool fromImageCanvas) const
{
    // A PNG is blended with its own alpha, and only fromImageCanvas makes it colour-keyed like a
    // bitmap.
    if (isPng_ && !fromImageCanvas) {
        DrawPart(canvas, srcRect, destRect);
        return;
    }
    canvas.TransparentBlt(destRect, isPng_ ? png_.Image() : bitmap_.Image(), srcRect, keyColor);
}

TColor TKvControlSkinManager::GetPixel(int x, int y) const { return isPng_ ? png_.Pixel(x, y) : bitmap_.Pixel(x, y); }

int TKvControlSkinManager::GetWidth() const { return isPng_ ? png_.Width() : bitmap_.Width(); }

int TKvControlSkinManager::GetHeight() const { return isPng_ ? png_.Height() : bitmap_.Height(); }

bool TKvControlSkinManager::IsEmpty() const { return isPng_ ? png_.Empty() : bitmap_.Empty(); }

void TKvControlSkinManager::AddControl(TKvSkinClient* control)
{
    // The search is linear, so a null control is skipped and a control already listed is not
    // listed twice.
    if (control && std::find(clients_.begin(), clients_.end(), control) == clients_.end())
        clients_.push_back(control);
}

void TKvControlSkinManager::RemoveControl(TKvSkinClient* control)
{
    const auto it = std::find(clients_.begin(), clients_.end(), control);
    if (it != clients_.end())
        clients_.erase(it);
}

void TKvControlSkinManager::AssignBitmap(const TGraphic& graphic) { bitmap_.Assign(graphic); }

void TKvControlSkinManager::Assign(const TPersistent& source)
{
    // Any other source is left to the base class.
    const auto* other = dynamic_cast<const TKvControlSkinManager*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // The list is emptied first, so the change the bitmap copy fires reaches none of the old
    // clients, and the source's list is taken afterwards. Only the bitmap is copied: the PNG, the
    // PNG flag, the name and the hint info stay.
    clients_.clear();
    bitmap_.Assign(other->bitmap_);
    clients_ = other->clients_;
}

void TKvControlSkinManager::Changed()
{
    // While an update is running, the change is only noted in pendingChange_.
    if (IsUpdating())
        pendingChange_ = true;
    else
        ImageChanged();
}

void TKvControlSkinManager::ImageChanged()
{
    // Nothing goes out while updateCount_ is non-zero.
    if (updateCount_ != 0)
        return;
    pendingChange_ = false;
    // A client may unregister while it handles the message; walk a copy and skip the ones that left.
    const std::vector<TKvSkinClient*> clients = clients_;
    for (TKvSkinClient* client : clients) {
        // Controls that are not visible get nothing.
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end() || !client->SkinClientVisible())
            continue;
        // A windowed control with no window yet gets nothing either.
        if (!client->SkinClientWindowed())
            client->SkinClientInvalidate();
        else if (QObject* window = client->SkinClientWindow())
            SendMessage(window, WM_KVSKINCHANGED);
    }
}

// ---- TKvSkinConfig

TKvSkinConfig::TKvSkinConfig(TKvSkinManagers* owner) : owner_(owner)
{
    // The document has a declaration, then a KvSkinConfig root holding AuthorInfo and
    // SkinConfigInfo.
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "gbk";
    pugi::xml_node root = document_.append_child("KvSkinConfig");
    pugi::xml_node author = root.append_child("AuthorInfo");
    AddText(author, "Name", "Quillmate");
    AddText(author, "Date", "2026-12-14");
    AddText(author, "Email", "");
    AddText(author, "QQ", "");
    pugi::xml_node info = root.append_child("SkinConfigInfo");
    // Each built-in element becomes a child of SkinConfigInfo with one text child per value, e.g.
    // <Button><PngRes>false</PngRes><LeftRSplit>6</LeftRSplit></Button>.
    for (const Element& element : BuiltInElements()) {
        pugi::xml_node node = info.append_child(element.name);
        for (const Value& value : element.values)
            AddText(node, value.name, value.text);
    }
}

pugi::xml_node TKvSkinConfig::Find(const QString& element) const
{
    const QByteArray name = element.toUtf8();
    return document_.find_node([&name](pugi::xml_node node) {
        // The name test is exact and case-sensitive, and the search covers the whole document, the
        // AuthorInfo part included.
        return node.type() == pugi::node_element && name == node.name();
    });
}

int TKvSkinConfig::ReadInteger(const QString& element, const QString& valueName, int defaultValue) const
{
    const pugi::xml_node node = Find(element);
    if (!node)
        return defaultValue;
    const pugi::xml_node value = node.child(valueName.toUtf8().constData());
    if (!value)
        return defaultValue;
    bool ok = false;
    // The text is trimmed before conversion. Example: "31" gives 31, while empty or non-numeric
    // text gives defaultValue.
    const int result = QString::fromUtf8(value.text().get()).trimmed().toInt(&ok);
    return ok ? result : defaultValue;
}

bool TKvSkinConfig::IsPngRes(const QString& element) const
{
    const pugi::xml_node node = Find(element);
    if (!node)
        return false;
    const QString text = QString::fromUtf8(node.child("PngRes").text().get()).trimmed();
    // Only "true" in any case or "1" counts; "false", any other text or a missing value means a
    // bitmap resource.
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

// ---- TKvSkinManagers

TKvSkinManagers::TKvSkinManagers(const QString& programModule)
    : programModule_(programModule.isEmpty() ? HInstance : programModule), config_(std::make_unique<TKvSkinConfig>(this))
{
    // The resources are registered before the first GetSkinManager can load from them.
    InitSkinResources();
}

TKvSkinManagers::~TKvSkinManagers()
{
    // Images are destroyed from the last one loaded back to the first, and all of them before the
    // configuration.
    while (!images_.empty())
        images_.pop_back();
    config_.reset();
}

TKvControlSkinManager* TKvSkinManagers::FindSkinManager(const QString& name) const
{
    // Names are compared case-insensitively, so "button" finds an image loaded as "Button".
    for (const Entry& entry : images_)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return entry.image.get();
    return nullptr;
}

TKvControlSkinManager* TKvSkinManagers::GetSkinManager(const QString& name, TKvSkinClient* control,
                                                       const QString& module, TKvHintInfoClass hintInfoClass)
{
    TKvControlSkinManager* image = FindSkinManager(name);
    if (!image) {
        auto loaded = std::make_unique<TKvControlSkinManager>();
        // The configuration picks the loader, so an element not in it is loaded as a bitmap.
        loaded->isPng_ = config_->IsPngRes(name);
        loaded->name_ = name;
        const QString from = module.isEmpty() ? programModule_ : module;
        if (loaded->isPng_) {
            loaded->png_.LoadFromResourceName(from, name);
            // A non-empty PNG without partial transparency gets an alpha channel made for it.
            if (!loaded->png_.Empty() && loaded->png_.TransparencyMode() != ptmPartial)
                loaded->png_.CreateAlpha();
        } else {
            loaded->bitmap_.LoadFromResourceName(from, name);
        }
        // A missing or empty image is not stored and the control is not added, so the next call
        // tries to load it again.
        if (loaded->IsEmpty())
            return nullptr;
        image = loaded.get();
        images_.push_back({name, std::move(loaded)});
    }
    // A cached image also gains the control as a client; a null control is ignored by AddControl.
    image->AddControl(control);
    // The first request that passes a class makes the hint info, and later classes for the same
    // image are ignored.
    if (hintInfoClass && !image->hintInfo_)
        image->hintInfo_ = hintInfoClass();
    return image;
}

TColor TKvSkinManagers::GetClientColor()
{
    if (clientColor_ != -1)
        return clientColor_;
    const TKvControlSkinManager* form = GetSkinManager("SkinForm");
    if (!form)
        return kBuiltInClientColor;
    // With the default title height the pixel read is (2, 48).
    clientColor_ = form->GetPixel(2, config_->ReadInteger("SkinForm", "TitleHeight", 31) + 17);
    return clientColor_;
}

TColor TKvSkinManagers::GetFrameColor()
{
    if (frameColor_ != -1)
        return frameColor_;
    const TKvControlSkinManager* menu = GetSkinManager("Menu");
    // As with the client colour, the fallback is returned but not cached.
    if (!menu)
        return kBuiltInFrameColor;
    frameColor_ = BlendColor(menu->GetPixel(0, 6), menu->GetPixel(1, 6), 67);
    return frameColor_;
}

// ---- unit start-up and shut-down

void KvSkinManagerInitialization()
{
    // A registry already made is kept.
    if (!SkinManagers)
        SkinManagers = new TKvSkinManagers();
}

void KvSkinManagerFinalization()
{
    // Nulling the pointer makes a second call harmless.
    delete SkinManagers;
    SkinManagers = nullptr;
}

namespace {
// Runs the unit's start-up when the program loads and its shut-down when the program ends.
struct KvSkinManagerUnit {
    // Runs during static initialisation of this library, and its destructor runs at program exit.
    KvSkinManagerUnit() { KvSkinManagerInitialization(); }
    ~KvSkinManagerUnit() { KvSkinManagerFinalization(); }
} unit;
} // namespace
