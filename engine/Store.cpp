#include "Store.h"

#include "AllocationHook.h"

#include <utility>

namespace kvconv {

namespace {
template <typename TList> void PrepareAppend(TList& List) {
    if (List.size() == List.capacity())
        AllocationPoint();
}
} // namespace

void TKVStore::Reset() {
    ItemList.clear();
    ItemList.shrink_to_fit();
    ProjectList.clear();
    ProjectList.shrink_to_fit();
    DefaultProject = 0;
}

void TKVStore::AddListItem(const TKVListItem& Item) {
    PrepareAppend(ItemList);
    ItemList.push_back(Item);
}

void TKVStore::AddListItem(TKVListItem&& Item) {
    PrepareAppend(ItemList);
    ItemList.push_back(std::move(Item));
}

void TKVStore::AddProject(const tprjItem& Project) {
    PrepareAppend(ProjectList);
    ProjectList.push_back(Project);
}

void TKVStore::AddProject(tprjItem&& Project) {
    PrepareAppend(ProjectList);
    ProjectList.push_back(std::move(Project));
}

void TKVStore::SelectProjectItems(std::int32_t ProjectNumber, tPKVList& Selection) const {
    Selection.clear();
    for (const TKVListItem& Item : ItemList)
        if (Item.Project == ProjectNumber)
            Selection.push_back(&Item);
}

} // namespace kvconv
