/*
 * Keeps one list of units and a count of those brought up, which start-up raises and shutdown
 * lowers.
 */
#include "runtime/Units.h"

#include <vector>

namespace {
struct Unit {
    UnitProcedure initialization;
    UnitProcedure finalization;
};

std::vector<Unit>& RegisteredUnits()
{
    // Made on first use, so registrations from static constructors elsewhere find it ready.
    static std::vector<Unit> units;
    return units;
}

std::size_t initializedCount = 0;
} // namespace

UnitRegistration::UnitRegistration(UnitProcedure initialization, UnitProcedure finalization)
{
    RegisteredUnits().push_back({initialization, finalization});
}

void InitializeUnits()
{
    auto& units = RegisteredUnits();
    // Counted only once its initialization returns: a unit that throws is not finalised.
    for (; initializedCount < units.size(); ++initializedCount)
        if (units[initializedCount].initialization)
            units[initializedCount].initialization();
}

void FinalizeUnits()
{
    auto& units = RegisteredUnits();
    while (initializedCount > 0) {
        --initializedCount;
        if (units[initializedCount].finalization)
            units[initializedCount].finalization();
    }
}
