// The model of one reward item of the catalogue. REST answers write it on
// the transfer worker while windows read it on the user-interface thread, so
// every field goes through one lock and reads return copies.
#pragma once

#include <mutex>
#include <string>

#include "UsPropInfo.h"

class ItemModelBase {
public:
    ItemModelBase() = default;
    virtual ~ItemModelBase() = default;
    ItemModelBase(const ItemModelBase&) = delete;
    ItemModelBase& operator=(const ItemModelBase&) = delete;

    void SetId(int id) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_info.id = id;
    }
    int GetId() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_info.id;
    }
    void SetPrice(double price) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_info.price = price;
    }
    void SetStatus(int status) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_info.status = status;
    }
    void SetName(const std::wstring& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_info.name = name;
    }
    void SetPicUrl(const std::string& url) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_info.picUrl = url;
    }
    void SetGifUrl(const std::string& url) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_info.gifUrl = url;
    }
    UsPropInfo GetInfo() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_info;
    }

protected:
    mutable std::mutex m_lock;

private:
    UsPropInfo m_info;
};
