// The rewards of one room user: the medal and ornament it shows and their
// local pictures. The current models belong to the user, apart from the
// catalogue's models of the same ids.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "MedalItemModel.h"
#include "OrnamentItemModel.h"

// m_lock guards both ids and both picture paths. An id and its path are set by separate calls, so
// a reader may see the new id with the old path between them. The mutex and the const members make
// the class non-copyable.
class CExcitationUserData {
public:
    explicit CExcitationUserData(int uid) : m_uid(uid) {}
    virtual ~CExcitationUserData() = default;

    int GetUid() const { return m_uid; }

    void SetCurrentMedalId(int id) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_currentMedalId = id;
    }
    int GetCurrentMedalId() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_currentMedalId;
    }
    // Reads without the lock because the pointer is const: it is made with the object, is never
    // null and keeps pointing at the same model. The lock does not cover the model's contents.
    std::shared_ptr<MedalItemModel> GetCurrentMedal() const { return m_currentMedal; }
    void SetMedalPicPath(const std::wstring& path) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_medalPicPath = path;
    }
    // Returns a copy made under the lock, so a later SetMedalPicPath cannot change the string the
    // caller holds.
    std::wstring GetMedalPicPath() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_medalPicPath;
    }

    void SetCurrentOrnamentId(int id) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_currentOrnamentId = id;
    }
    int GetCurrentOrnamentId() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_currentOrnamentId;
    }
    std::shared_ptr<OrnamentItemModel> GetCurrentOrnament() const { return m_currentOrnament; }
    void SetOrnamentPicPath(const std::wstring& path) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ornamentPicPath = path;
    }
    std::wstring GetOrnamentPicPath() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_ornamentPicPath;
    }

private:
    const int m_uid;
    mutable std::mutex m_lock;
    // Starts at 0 while m_currentMedal already exists, so a non-null model does not mean that a
    // medal id was set.
    int m_currentMedalId = 0;
    const std::shared_ptr<MedalItemModel> m_currentMedal = std::make_shared<MedalItemModel>();
    std::wstring m_medalPicPath;
    int m_currentOrnamentId = 0;
    const std::shared_ptr<OrnamentItemModel> m_currentOrnament = std::make_shared<OrnamentItemModel>();
    std::wstring m_ornamentPicPath;
};
