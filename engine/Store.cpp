#include "Store.h"

#include "AllocationHook.h"
#include "MemoryPages.h"

#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace kvconv {

namespace {
// Growth that the machine cannot back would be granted on credit and end with
// the process killed (an endless source does that): refuse it while the user
// can still be told.
template <typename TList> void PrepareAppend(TList& List) {
    if (List.size() != List.capacity())
        return;
    AllocationPoint();
    if (!FitsInAvailableMemory(2 * List.capacity() * sizeof(List[0])))
        throw std::bad_alloc();
}

// Room for Count more elements, unless the memory left cannot back it; false
// (and the list unchanged) then.
template <typename TList> bool ReserveRoom(TList& List, std::uint64_t Count) noexcept {
    if (List.capacity() - List.size() >= Count)
        return true;
    if (Count > List.max_size() - List.size() || !FitsInAvailableMemory(Count * sizeof(List[0])))
        return false;
    try {
        List.reserve(List.size() + static_cast<std::size_t>(Count));
    } catch (const std::exception&) {
        return false;
    }
    AdviseLargePages(List.data(), List.capacity() * sizeof(List[0]));
    return true;
}

template <typename TList> void ReserveAhead(TList& List, std::uint64_t Count) noexcept {
    constexpr std::uint64_t KWorthReserving = 1024;
    if (Count >= KWorthReserving)
        ReserveRoom(List, Count);
}
} // namespace

TPKVTimeList::TPKVTimeList(const TPKVTimeList& Other) {
    for (const std::uint32_t Value : Other)
        push_back(Value);
}

TPKVTimeList& TPKVTimeList::operator=(const TPKVTimeList& Other) {
    if (this != &Other) {
        TPKVTimeList Copy(Other);
        *this = std::move(Copy);
    }
    return *this;
}

TPKVTimeList& TPKVTimeList::operator=(TPKVTimeList&& Other) noexcept {
    if (this != &Other) {
        clear();
        Data = Other.Data;
        Other.Data = nullptr;
    }
    return *this;
}

void TPKVTimeList::push_back(std::uint32_t Value) {
    if (Data == nullptr || Data->Size == Data->Capacity) {
        const std::size_t Capacity = Data == nullptr ? 4 : 2 * Data->Capacity;
        auto* const Grown = static_cast<THeader*>(
            ::operator new(sizeof(THeader) + Capacity * sizeof(std::uint32_t)));
        Grown->Size = size();
        Grown->Capacity = Capacity;
        if (Data != nullptr)
            std::memcpy(Grown + 1, Data + 1, Data->Size * sizeof(std::uint32_t));
        clear();
        Data = Grown;
    }
    Elements()[Data->Size++] = Value;
}

void TPKVTimeList::clear() noexcept {
    ::operator delete(Data);
    Data = nullptr;
}

void TKVStore::ReserveItems(std::uint64_t Count) noexcept { ReserveAhead(ItemList, Count); }

void TKVStore::ReserveProjects(std::uint64_t Count) noexcept { ReserveAhead(ProjectList, Count); }

TKVListItem* TKVStore::SpareItems(std::uint64_t Count) noexcept {
    return ReserveRoom(ItemList, Count) ? ItemList.data() + ItemList.size() : nullptr;
}

void TKVStore::AdoptBuiltItems(std::size_t Count) noexcept {
    // Within the capacity the list neither moves nor allocates.
    TItemAllocator<TKVListItem>::AdoptingBuilt = true;
    ItemList.resize(ItemList.size() + Count);
    TItemAllocator<TKVListItem>::AdoptingBuilt = false;
}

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
