#pragma once

// The run-time start-up initialises every registered unit, in order of
// registration, before the entry function, and finalises them in reverse
// order after it returns.
using UnitProcedure = void (*)();

struct UnitRegistration {
    UnitRegistration(UnitProcedure initialization, UnitProcedure finalization);
};

void InitializeUnits();
void FinalizeUnits();
