/*
 * Drives the shared reward model through its whole life on one test: absent, created once,
 * initialised twice, used from several threads, cleared and destroyed. The order matters, because
 * built-in ids read -1 before Init and again after the clear.
 */
#include "CExcitationDataManager.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(CExcitationDataManager, BuiltinObserversAreRegisteredOnceAndClearedAfterTheLoop) {
    EXPECT_EQ(CExcitationDataManager::GetInstance(), nullptr);
    CExcitationDataManager* model = CExcitationDataManager::Create();
    EXPECT_EQ(CExcitationDataManager::Create(), model);
    EXPECT_EQ(CExcitationDataManager::GetInstance(), model);

    EXPECT_EQ(model->GetBuiltinObserverId(0), -1);
    model->Init();
    model->Init();
    // A set drops duplicates, so a size of 6 shows that all built-in ids differ.
    std::set<int> ids;
    for (int i = 0; i < CExcitationDataManager::kBuiltinObserverCount; ++i) {
        EXPECT_NE(model->GetBuiltinObserverId(i), -1);
        ids.insert(model->GetBuiltinObserverId(i));
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(model->GetItemsDataObserverCount(), 6u);
    EXPECT_EQ(model->AddItemsDataObserver(nullptr), -1);

    // Windows register from their own threads while the model lives.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([model] {
            for (int i = 0; i < 50; ++i) {
                int id = model->AddItemsDataObserver([](int) {});
                if (i % 2 == 0) {
                    model->RemoveItemsDataObserver(id);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each of the 4 threads adds 50 and removes the 25 with an even index, so 4 * 25 = 100 stay
    // beside the 6 built-in ones.
    EXPECT_EQ(model->GetItemsDataObserverCount(), 106u);

    model->ClearItemsDataObservers();
    EXPECT_EQ(model->GetItemsDataObserverCount(), 0u);
    EXPECT_EQ(model->GetBuiltinObserverId(5), -1);
    CExcitationDataManager::DestroyForTesting();
    EXPECT_EQ(CExcitationDataManager::GetInstance(), nullptr);
}
