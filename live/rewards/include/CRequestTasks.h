// The reward tasks: a picture sub-task gets an item's picture from the cache
// and acts on the file; a composite task makes sure the item is known (asks
// the service when it is not) and then runs its sub-task; a purchase task
// sends one request and acts on its answer. Run them with RunRequestTask.
#pragma once

#include <memory>
#include <string>

#include "CRequestTaskManager.h"
#include "ExcitationDataObsever.h"
#include "IFileDownloadCallBack.h"
#include "IRequestTask.h"

// --- picture sub-tasks -----------------------------------------------------

class CRequestFileDonwloadBase : public IFileDownloadCallBack, public IRequestTask {
public:
    CRequestFileDonwloadBase(int kind, int id, int uid) : m_kind(kind), m_id(id), m_uid(uid) {}
    // The cache keeps its callback only as a weak pointer, so this is reached only while somebody
    // else still owns the sub-task; for a composite task that owner is m_subTask.
    void OnFileDownloadCompleted(bool success, const std::string& url, const std::wstring& path) override;
    // Takes the picture from the cache, or asks for it with itself as the
    // callback.
    virtual void Start(std::weak_ptr<IFileDownloadCallBack> self);
    // The step in which the concrete sub-tasks differ: each gets the URL and the local file and
    // does its own work with them.
    virtual void OnDownloaded(const std::string& url, const std::wstring& path) = 0;

protected:
    // The item's picture URL; empty when the item is not known.
    virtual std::string _GetUrl() = 0;
    // Kind, ids and uid are const, so they can be read from a download worker without a lock.
    const int m_kind;
    const int m_id;
    const int m_uid;
};

class CRequestGettingMedalFileDonwload : public CRequestFileDonwloadBase {
public:
    CRequestGettingMedalFileDonwload(int medalId, int uid);
    void OnDownloaded(const std::string& url, const std::wstring& path) override;

protected:
    std::string _GetUrl() override;
};

class CRequestGivingGiftFileDonwload : public CRequestFileDonwloadBase {
public:
    CRequestGivingGiftFileDonwload(int giftId, int giverUid, int receiverUid);
    void OnDownloaded(const std::string& url, const std::wstring& path) override;

protected:
    std::string _GetUrl() override;
    // Kept here because the base has room for one uid only.
    const int m_receiverUid;
};

class CRequestUsingOrnamentFileDonwload : public CRequestFileDonwloadBase {
public:
    CRequestUsingOrnamentFileDonwload(int ornamentId, int uid);
    void OnDownloaded(const std::string& url, const std::wstring& path) override;

protected:
    std::string _GetUrl() override;
};

// Replaces the base's Start, as the ornament update and the default medal do; the getting, giving
// and using sub-tasks keep the base's. A change to the base's Start therefore does not reach these
// three by itself.
class CRequestUpdatingMedalFileDonwload : public CRequestFileDonwloadBase {
public:
    CRequestUpdatingMedalFileDonwload(int medalId, int uid);
    void Start(std::weak_ptr<IFileDownloadCallBack> self) override;
    void OnDownloaded(const std::string& url, const std::wstring& path) override;

protected:
    std::string _GetUrl() override;
};

class CRequestUpdatingOrnamentFileDonwload : public CRequestFileDonwloadBase {
public:
    CRequestUpdatingOrnamentFileDonwload(int ornamentId, int uid);
    void Start(std::weak_ptr<IFileDownloadCallBack> self) override;
    void OnDownloaded(const std::string& url, const std::wstring& path) override;

protected:
    std::string _GetUrl() override;
};

// The default medal picture: always asked with If-Modified-Since.
class CRequestDefaultMedalFileDonwload : public CRequestFileDonwloadBase {
public:
    explicit CRequestDefaultMedalFileDonwload(int uid);
    void Start(std::weak_ptr<IFileDownloadCallBack> self) override;
    void OnDownloaded(const std::string& url, const std::wstring& path) override;
    // The setting of the environment; empty (and logged) when it is not an
    // absolute http(s) URL.
    static std::string GetDefaultMedalUrl();

protected:
    // Ignores m_id: the address comes from the environment's setting, not from a known medal. It
    // can be empty, and the cache refuses a download for an empty URL.
    std::string _GetUrl() override { return GetDefaultMedalUrl(); }
};

// --- composite tasks -------------------------------------------------------

class CRequestCompositeBase : public ExcitationDataObsever, public IRequestTask {
public:
    // The derived constructors choose the sub-task, so one lookup-then-picture sequence serves all
    // five composites.
    CRequestCompositeBase(int kind, int id, std::shared_ptr<CRequestFileDonwloadBase> subTask);
    ~CRequestCompositeBase() override;
    virtual void Start(std::shared_ptr<ExcitationDataObsever> self);
    bool IsFinished() override;

protected:
    // The item's info answer.
    void _OnInfo(int id, bool success);
    void _StartSubTask();
    // Used by the composite itself; the sub-task carries its own const copies of kind and id.
    const int m_kind;
    const int m_id;
    std::shared_ptr<CRequestFileDonwloadBase> m_subTask;
    // Holds -1 until an observer id is stored. Once registered, the task is also owned by the
    // observer registry and lives until that entry is removed, even if the task manager has
    // already dropped it.
    std::atomic<int> m_observerId{-1};
    std::atomic<bool> m_stepDone{false};
};

class CRequestGettingMedalAnimation : public CRequestCompositeBase {
public:
    CRequestGettingMedalAnimation(int medalId, int uid);
    // Passes the answer's id on unfiltered; nothing at this point compares it with m_id, so an
    // answer about another medal reaches _OnInfo too.
    void NotifyUpdateMedalInfo(int medalId, bool success) override { _OnInfo(medalId, success); }
};

class CRequestGivingGiftAnimation : public CRequestCompositeBase {
public:
    CRequestGivingGiftAnimation(int giftId, int giverUid, int receiverUid);
    void NotifyUpdateGiftInfo(int giftId, bool success) override { _OnInfo(giftId, success); }
};

class CRequestUsingOrnamentAnimation : public CRequestCompositeBase {
public:
    CRequestUsingOrnamentAnimation(int ornamentId, int uid);
    void NotifyUpdateOrnamentInfo(int ornamentId, bool success) override { _OnInfo(ornamentId, success); }
};

// Listens to the same medal notice as CRequestGettingMedalAnimation; the two differ in their
// constructors, not in how they take the answer.
class CRequestUpdatingMedal : public CRequestCompositeBase {
public:
    CRequestUpdatingMedal(int medalId, int uid);
    void NotifyUpdateMedalInfo(int medalId, bool success) override { _OnInfo(medalId, success); }
};

class CRequestUpdatingOrnament : public CRequestCompositeBase {
public:
    CRequestUpdatingOrnament(int ornamentId, int uid);
    void NotifyUpdateOrnamentInfo(int ornamentId, bool success) override { _OnInfo(ornamentId, success); }
};

// Not an observer, since there is no item info to wait for. Its Start takes no argument, so
// RunRequestTask, which passes the task to Start, does not fit it.
class CRequestDefaultMedal : public IRequestTask {
public:
    CRequestDefaultMedal(int medalId, int uid);
    virtual void Start();
    // Finished exactly when the sub-task is, so the task manager keeps this object, and with it
    // the sub-task the cache knows only weakly, until then.
    bool IsFinished() override { return m_subTask->IsFinished(); }

private:
    std::shared_ptr<CRequestDefaultMedalFileDonwload> m_subTask;
};

// --- purchase tasks --------------------------------------------------------

class CRequestPurchaseBase : public ExcitationDataObsever, public IRequestTask {
public:
    // Shared frame of the purchases: derived classes supply the request and the two outcomes, and
    // route their own notice into _OnAnswer.
    CRequestPurchaseBase(int id, int uid) : m_id(id), m_uid(uid) {}
    ~CRequestPurchaseBase() override;
    virtual void Start(std::shared_ptr<ExcitationDataObsever> self);

protected:
    virtual void _Request() = 0;
    virtual void _OnSuccess() = 0;
    virtual void _OnFailure() = 0;
    void _OnAnswer(int id, bool success);
    const int m_id;
    const int m_uid;
    std::atomic<int> m_observerId{-1};
};

class CRequestGetAndGiveGiftTask : public CRequestPurchaseBase {
public:
    // The giver becomes the base's m_uid. For example, (5, 100, 200) gives m_id 5, m_uid 100 and
    // m_receiverUid 200.
    CRequestGetAndGiveGiftTask(int giftId, int giverUid, int receiverUid)
        : CRequestPurchaseBase(giftId, giverUid), m_receiverUid(receiverUid) {}
    // The notice carries the gift id and the result but no uid; giver and receiver have to come
    // from the members.
    void NotifyBuyAndGiveGift(int giftId, bool success) override { _OnAnswer(giftId, success); }

protected:
    void _Request() override;
    void _OnSuccess() override;
    void _OnFailure() override;
    const int m_receiverUid;
};

class CRequestGetAndUseOrnamentTask : public CRequestPurchaseBase {
public:
    using CRequestPurchaseBase::CRequestPurchaseBase;
    void NotifyBuyAndUseOrnament(int ornamentId, bool success) override { _OnAnswer(ornamentId, success); }

protected:
    void _Request() override;
    void _OnSuccess() override;
    void _OnFailure() override;
};

// Takes the same (id, uid) constructor as CRequestGetAndUseOrnamentTask but waits for
// NotifyUseOrnament. The two notices are separate, so an answer to one kind of request does not
// end a task of the other.
class CRequestUseOrnamentTask : public CRequestPurchaseBase {
public:
    using CRequestPurchaseBase::CRequestPurchaseBase;
    void NotifyUseOrnament(int ornamentId, bool success) override { _OnAnswer(ornamentId, success); }

protected:
    void _Request() override;
    void _OnSuccess() override;
    void _OnFailure() override;
};

// Adds the task to the holder, then starts it with itself.
template <class Task>
void RunRequestTask(std::shared_ptr<Task> task) {
    // The manager's reference outlasts this function's own, so the task survives the return while
    // its answer is still outstanding. The task must not be null, because it is dereferenced next.
    CRequestTaskManager::GetInstance().AddTask(task);
    // The shared pointer converts to what each Start expects: a strong observer pointer for
    // composite and purchase tasks, a weak download callback for picture sub-tasks. Both share
    // ownership data with the manager's reference.
    task->Start(task);
}
