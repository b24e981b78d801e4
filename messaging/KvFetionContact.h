// The Fetion contact model: a contact, the buddy lists (groups) that hold contacts, and the contact list of a client
// with its groups and its ungrouped contacts. Groups and lists own their contacts; the list owns its groups.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TKvFetion;
class TContactGroup;
class TContactList;

// Presence: online, busy, away, hidden or offline.
enum TKvOnLineStyle { Kv_On, Kv_Busy, Kv_Out, Kv_Hide };

class TKvFetionContact {
public:
    TKvFetionContact() = default;
    TKvFetionContact(const TKvFetionContact&) = delete;
    TKvFetionContact& operator=(const TKvFetionContact&) = delete;

    std::string MobileNo;   // "未公开" when the service does not disclose it
    std::string Sid;        // service number: the text between ":" and "@" of Uri
    std::string Uri;        // SIP address, the key of the contact in its list
    TContactGroup* Group = nullptr;   // the group that holds the contact; null for an ungrouped one
    TContactList* OwnerList = nullptr;  // set for an ungrouped contact only
    TKvFetion* Owner = nullptr;       // set only on the user's own contact
    bool BirthdayValid = false;
    std::string LocalName;  // display name the user gave the contact
    std::string NickName;
    std::string Impresa;    // personal text
    std::string BirthDate;  // as the service writes it
    std::string Province;
    std::string Nation;
    std::string City;
    TKvOnLineStyle State = Kv_On;
    bool OnLine = false;
    std::string DeviceType = "PC";
    void* TreeNode = nullptr;  // the page's tree node that shows the contact
};

class TContactGroup {
public:
    TContactGroup() = default;
    ~TContactGroup();
    TContactGroup(const TContactGroup&) = delete;
    TContactGroup& operator=(const TContactGroup&) = delete;

    // A new contact with that Uri in this group, appended.
    TKvFetionContact* AddContact(const std::string& uri);
    // Null outside 0 to count - 1.
    TKvFetionContact* GetContact(int index) const;
    int GetCount() const { return static_cast<int>(contacts_.size()); }
    // The first contact whose Sid equals sid, ignoring case.
    TKvFetionContact* FindBySid(const std::string& sid) const;
    // Frees the contacts, the last first.
    void Clear();

    TContactList* OwnerList = nullptr;
    std::string Name;
    int Id = 0;  // the service's buddy-list id

private:
    std::vector<std::pair<std::string, std::unique_ptr<TKvFetionContact>>> contacts_;  // by SIP address, in order
};

class TContactList {
public:
    explicit TContactList(TKvFetion* owner = nullptr) : owner_(owner) {}
    ~TContactList();
    TContactList(const TContactList&) = delete;
    TContactList& operator=(const TContactList&) = delete;

    TKvFetion* Owner() const { return owner_; }

    // A new group with that name, appended.
    TContactGroup* AddGroup(const std::string& name);
    int GetGroupCount() const { return static_cast<int>(groups_.size()); }
    TContactGroup* GetGroup(int index) const;  // null outside the range
    // The first group whose Id is id; null when none.
    TContactGroup* FindGroupById(int id) const;

    // A new ungrouped contact with that Uri, appended.
    TKvFetionContact* AddContact(const std::string& uri);
    int GetContactCount() const { return static_cast<int>(contacts_.size()); }
    TKvFetionContact* GetContact(int index) const;  // ungrouped; null outside the range

    // The ungrouped contacts first, then each group in order.
    TKvFetionContact* FindBySid(const std::string& sid) const;
    // Frees every group (the last first) with its contacts, then every ungrouped contact (the last first).
    void Clear();

private:
    TKvFetion* owner_;
    std::vector<std::pair<std::string, std::unique_ptr<TContactGroup>>> groups_;  // by name, in order
    std::vector<std::pair<std::string, std::unique_ptr<TKvFetionContact>>> contacts_;  // by SIP address
};
