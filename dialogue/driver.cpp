#include "dialogue/driver.h"

#include "console/console.h"
#include "console/runtime.h"
#include "console/streams.h"
#include "dialogue/demonstrations.h"
#include "dialogue/fields.h"

namespace dialogue {

using namespace console;

int32_t FirstPositive;
int32_t SecondPositive;
int32_t FirstNegative;
int32_t SecondNegative;
bool InputValid;
uint8_t LastKey;
TextFile ReportFile;
uint8_t SaveChoice;
ShortText ReportFileName;
ShortText FirstSumLabel;
ShortText SecondSumLabel;

namespace {

constexpr int32_t kLimit = 31000;
constexpr uint8_t kEnter = 13;

// Writes one prompt line with its line end: one statement.
void WritePromptLine(TextView text) {
  WriteText(ConsoleOutput, text, 0);
  WriteLineEnd(ConsoleOutput);
}

// Two integers and the end of their line: one input statement.
void ReadOperandPair(int32_t& first, int32_t& second) {
  first = ReadInteger(ConsoleInput);
  second = ReadInteger(ConsoleInput);
  ReadLineEnd(ConsoleInput);
}

void ReadOperands() {
  for (;;) {
    SetTextColor(kLightGreen);
    WritePromptLine("Введите два положительных целых десятичных числа: "_cp866);
    CheckIo();
    ReadOperandPair(FirstPositive, SecondPositive);
    CheckIo();
    WritePromptLine("Введите два отрицательных целых десятичных числа: "_cp866);
    CheckIo();
    ReadOperandPair(FirstNegative, SecondNegative);
    CheckIo();
    SetTextColor(kYellow);
    // Comes before the range test, so a rejection follows it too.
    WritePromptLine("Ввод данных завершен! "_cp866);
    CheckIo();
    InputValid = OperandsInRange(FirstPositive, SecondPositive, FirstNegative, SecondNegative);
    if (InputValid) return;
    SetTextColor(kLightRed);
    WritePromptLine("Ошибка ввода! Повторите ввод!"_cp866);
    CheckIo();
    ReadLineEnd(ConsoleInput);
    CheckIo();
    ClearScreen();
  }
}

// Labels, the name prompt and its warning, the name, and the file created or emptied.
void NameReportFile() {
  FirstSumLabel = ToShortText(" 1-ая суммa:"_cp866);  // a Latin a before the colon
  SecondSumLabel = ToShortText(" 2-ая сумма:"_cp866);
  SetTextColor(kLightGreen);
  WritePromptLine("Введите путь и имя файла желательно с расширением txt!"_cp866);
  CheckIo();
  SetTextColor(kLightMagenta + kBlink);
  WritePromptLine("Внимание! Если указанный файл уже существует,"_cp866);
  CheckIo();
  WritePromptLine("то информация в нем будет уничтожена!"_cp866);
  CheckIo();
  SetTextColor(kLightGreen);
  ReadLineEnd(ConsoleInput);  // the rest of the answer's line
  CheckIo();
  ReadText(ConsoleInput, ReportFileName, kShortTextCapacity);
  ReadLineEnd(ConsoleInput);
  CheckIo();
  AssignFile(ReportFile, ReportFileName);
  RewriteFile(ReportFile);
  CheckIo();
  CloseFile(ReportFile);
  CheckIo();
}

void AskToSave() {
  WritePromptLine("Сохранить результаты в текстовый файл? 1-Да, 2-Нет"_cp866);
  CheckIo();
  // No ReadLineEnd: the rest of the answer's line stays for the next read.
  SaveChoice = static_cast<uint8_t>(ReadInteger(ConsoleInput));
  CheckIo();
  if (SaveChoice == 1) {
    NameReportFile();
  } else {
    FirstSumLabel = ToShortText("0"_cp866);
    SecondSumLabel = ToShortText("0"_cp866);
  }
}

void AskToRepeat() {
  SetTextColor(kYellow);
  WriteLineEnd(ConsoleOutput);
  CheckIo();
  WritePromptLine("Для повторного запуска программы нажмите Enter"_cp866);
  CheckIo();
  WriteText(ConsoleOutput, "Для выхода из программы нажмите Esc"_cp866, 0);
  CheckIo();
  LastKey = ReadKey();
}

}  // namespace

bool OperandsInRange(int32_t firstPositive, int32_t secondPositive, int32_t firstNegative,
                     int32_t secondNegative) {
  auto inRange = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
  return inRange(firstPositive, 0, kLimit) && inRange(secondPositive, 0, kLimit) &&
         inRange(firstNegative, -kLimit, -1) && inRange(secondNegative, -kLimit, -1);
}

void RunProgram() {
  do {
    ClearScreen();
    ReadOperands();
    AskToSave();
    RunDemonstrations();
    AskToRepeat();
  } while (LastKey == kEnter);
  EndProgram(0);
}

}  // namespace dialogue
