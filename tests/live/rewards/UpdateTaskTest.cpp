// The serial update tasks: one task at a time, the next started from the
// completion report of the one before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CUpdateTaskExecutor.h"

namespace {

// A task that records what happens to it in a shared log; it finishes when
// the test says so, or at once inside Execute.
class CLogTask : public CUpdateTask {
public:
    CLogTask(std::string name, std::vector<std::string>* log, bool finishInExecute = false)
        : m_name(std::move(name)), m_log(log), m_finishInExecute(finishInExecute) {}
    ~CLogTask() override { m_log->push_back("~" + m_name); }
    void Execute() override {
        SetRunning(true);
        m_log->push_back("run " + m_name);
        if (m_finishInExecute) {
            Finish();
        }
    }
    void Cancel() override { m_log->push_back(IsRunning() ? "cancel " + m_name : "cancel idle " + m_name); }
    void Finish() {
        SetRunning(false);
        if (m_pCompletedCallBack) {
            m_pCompletedCallBack->OnTaskCompleted();
        }
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    bool m_finishInExecute;
};

using Log = std::vector<std::string>;

struct Queue {
    Log log;
    CUpdateTaskExecutor exec;
    std::vector<std::weak_ptr<CLogTask>> tasks;
    std::shared_ptr<CLogTask> Make(const std::string& name, bool sync = false, bool withCallback = true) {
        auto t = std::make_shared<CLogTask>(name, &log, sync);
        if (withCallback) {
            t->SetCompletedCallBack(&exec);
        }
        tasks.push_back(t);
        return t;
    }
    void Add(const std::string& name, bool sync = false, bool withCallback = true) {
        exec.AddTask(Make(name, sync, withCallback));
    }
    void Finish(size_t i) {
        std::shared_ptr<CLogTask> t = tasks[i].lock();
        ASSERT_TRUE(t);
        CLogTask* raw = t.get();
        t.reset();  // the executor's reference is the only one, as in the program
        raw->Finish();
    }
};

}  // namespace

TEST(UpdateTasks, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void(Queue&)> steps;
        Log want;
    };
    const Case cases[] = {
        {"an idle executor starts a task at once", [](Queue& q) { q.Add("a"); }, {"run a"}},
        {"tasks added while one runs wait and run in order",
         [](Queue& q) {
             q.Add("a");
             q.Add("b");
             q.Add("c");
             q.Finish(0);
             q.Finish(1);
             q.Finish(2);
         },
         {"run a", "~a", "run b", "~b", "run c", "~c"}},
        {"a task finishing inside Execute starts the next from there",
         [](Queue& q) {
             q.Add("a");
             q.Add("b", true);
             q.Add("c");
             q.Finish(0);
         },
         // b lives until its Execute has returned: Next holds it meanwhile.
         {"run a", "~a", "run b", "run c", "~b"}},
        {"a completion after Stop releases the task and starts nothing",
         [](Queue& q) {
             q.Add("a");
             q.Add("b");
             q.exec.Stop();
             q.Finish(0);
         },
         {"run a", "cancel a", "~a"}},
        {"Stop with no current task only sets the flag",
         [](Queue& q) {
             q.exec.Stop();
             q.Add("a");  // an idle executor still starts what is added
         },
         {"run a"}},
        {"a finished task still held is replaced on the next AddTask",
         [](Queue& q) {
             q.Add("a", false, false);  // no callback: finishes silently
             q.Finish(0);
             q.Add("b");
         },
         {"run a", "~a", "run b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = std::make_unique<Queue>();
        c.steps(*q);
        EXPECT_EQ(q->log, c.want);
    }
}

TEST(UpdateTasks, TheExecutorReleasesWaitingTasksWithoutCancelling) {
    Log log;
    {
        auto exec = std::make_shared<CUpdateTaskExecutor>();
        for (const char* n : {"a", "b"}) {
            auto t = std::make_shared<CLogTask>(n, &log);
            t->SetCompletedCallBack(exec.get());
            exec->AddTask(t);
        }
    }
    EXPECT_EQ(log, (Log{"run a", "~a", "~b"}));
}
