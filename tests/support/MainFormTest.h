#pragma once

#include "Unit1.h"
#include "classes/Application.h"
#include "runtime/Units.h"

#include <gtest/gtest.h>

#include <string>

// When a fixture starts the program's units, and with them Application, and
// ends them. Once for a suite is the usual; a test that runs the message loop
// to its end leaves Application terminated, so such tests each need their own.
enum class ProgramStarted { OncePerSuite, ForEachTest };

// The program started in this process as the run-time's start-up starts it,
// with the main form made for a test as the entry function makes it and
// deleted after the test. Shared by every backend: the headless one, X and
// Win32.
template <ProgramStarted started = ProgramStarted::OncePerSuite>
class MainFormTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if constexpr (started == ProgramStarted::OncePerSuite)
            StartProgram();
    }
    static void TearDownTestSuite()
    {
        if constexpr (started == ProgramStarted::OncePerSuite)
            FinalizeUnits();
    }
    void SetUp() override
    {
        if constexpr (started == ProgramStarted::ForEachTest)
            StartProgram();
    }
    void TearDown() override
    {
        CloseMainForm();
        if constexpr (started == ProgramStarted::ForEachTest) {
            Application->ProcessMessages(); // the window gone from the screen, not only from the program
            FinalizeUnits();
        }
    }

    static void CreateMainForm() { Application->CreateForm<TForm1>(Form1); }
    static void OpenMainForm()
    {
        CreateMainForm();
        Form1->Show();
    }
    static void CloseMainForm()
    {
        delete Form1;
        Form1 = nullptr;
    }

    // The memo's text as the program reads it: every line ends with a break.
    static std::string MemoText() { return Form1->Memo1->Lines->Text().str(); }

private:
    static void StartProgram()
    {
        InitializeUnits();
        Application->Initialize();
    }
};
