/*
 * Answers a start with arguments and ends the process before any console exists. AnswerCommandLine
 * picks the Russian or the English set of texts once, then hands it to the help or version writer,
 * or writes the refusal itself. Output goes through WriteMessage and the end through
 * EndBeforeConsole, since main calls this ahead of InitConsole and the console's streams are not
 * yet started.
 */
#include "dialogue/command_line.h"

#include <cstring>

#include "console/runtime.h"

namespace dialogue {

using namespace console;

namespace {

// Nonzero, so that a calling script can tell a refusal from an answered request, which ends with
// 0.
constexpr uint8_t kRefused = 2;

// The answers in one language.
struct Answers {
  // The first four fields are the help, in the order WriteHelp writes them; the licence goes only
  // with the version, the refusal only to standard error. A view does not own its bytes, so the
  // texts are constants that last the whole run.
  TextView about;
  TextView keys;
  TextView report;
  TextView statuses;
  TextView licence;
  TextView refusal;
};

// The help's first part, so it starts without the blank line that opens each later part. The 31000
// repeats kLimit in dialogue/driver.cpp and has to change with it. Code page 866 has the letter ё
// but no long dash, hence the plain hyphens in these texts.
constexpr auto kAboutRussian =
    "dopkod показывает шаг за шагом, как складываются целые числа в 32-разрядном\n"
    "двоичном дополнительном коде. Введите два неотрицательных и два отрицательных\n"
    "целых числа (по модулю не больше 31000): программа покажет каждое слагаемое\n"
    "и каждую сумму 32 двоичными цифрами, вычислит по цифрам десятичное значение\n"
    "суммы и по желанию запишет обе суммы в текстовый файл.\n"
    "\n"
    "Запуск: dopkod [--help | --version]\n"
    "  --help     эта справка\n"
    "  --version  версия программы и её лицензия\n"
    "Других аргументов программа не принимает.\n"_cp866;
// The doubled backslash is one character on the screen, so that row looks a column too wide here
// but lines up when written.
constexpr auto kKeysRussian =
    "\n"
    "Клавиши:\n"
    "  Enter      закончить строку; в конце прохода: начать новый проход\n"
    "  Backspace  стереть последний символ строки\n"
    "  Esc        стереть всю строку\n"
    "  Ctrl-\\     прервать программу (в Windows и Ctrl-Break): \"^C\", код 255\n"
    "В конце прохода любая клавиша, кроме Enter, завершает программу.\n"
    "Ctrl-C и Ctrl-Z - обычные клавиши, их строка не принимает.\n"_cp866;
// The file is emptied as soon as its name is entered, before either sum is computed, so the old
// contents are gone even if the pass is then broken off.
constexpr auto kReportRussian =
    "\n"
    "Отчёт: ответьте 1 на вопрос о сохранении и введите имя файла. Файл создаётся\n"
    "(существующий очищается) и получает записи обеих сумм в кодовой странице 866,\n"
    "строки CR LF. С пустым именем записи идут в стандартный вывод.\n"_cp866;
// Run-time error codes serve directly as exit statuses, so this table has to follow the codes the
// console reports. In the last row 129 is 128 plus 1, the number of the hangup signal.
constexpr auto kStatusesRussian =
    "\n"
    "Коды завершения:\n"
    "  0        обычное завершение\n"
    "  2        ошибка выполнения: файл не найден\n"
    "  3        путь не найден\n"
    "  4        слишком много открытых файлов\n"
    "  5        доступ запрещён\n"
    "  6        неверный дескриптор (отчёт в закрытый стандартный вывод)\n"
    "  100      чтение после конца ввода\n"
    "  101      диск заполнен\n"
    "  106      введено не число\n"
    "  109      канал закрыт (отчёт в канал, из которого больше не читают)\n"
    "  150-162  сбой устройства\n"
    "  255      прерывание\n"
    "  128+N    завершение сигналом N; 129 - терминал закрыт (не в Windows)\n"_cp866;
constexpr auto kLicenceRussian = "Лицензия: MIT\n"_cp866;
constexpr auto kRefusalRussian = "dopkod: программа принимает только --help или --version\n"_cp866;

// Carries the same facts as the Russian text, so a change to one belongs in both. It adds that the
// screen is in Russian, because the dialogue's prompts exist in that language alone.
constexpr auto kAboutEnglish =
    "dopkod shows, step by step, how whole numbers are added in 32-digit binary two's\n"
    "complement. Type two non-negative and two negative integers (each of magnitude\n"
    "at most 31000): it lists every operand and every sum as 32 binary digits,\n"
    "computes each sum's decimal value back from its digits and, on request, records\n"
    "both sums in a text file. Its screen is in Russian.\n"
    "\n"
    "Usage: dopkod [--help | --version]\n"
    "  --help     this help\n"
    "  --version  the program's version and licence\n"
    "The program takes no other argument.\n"_cp866;
constexpr auto kKeysEnglish =
    "\n"
    "Keys:\n"
    "  Enter      end a line; at the end of a pass: start a new pass\n"
    "  Backspace  remove the last character of the line\n"
    "  Esc        remove the whole line\n"
    "  Ctrl-\\     the break (on Windows Ctrl-Break too): \"^C\", status 255\n"
    "At the end of a pass any key but Enter ends the program.\n"
    "Ctrl-C and Ctrl-Z are ordinary keys, which a line does not take.\n"_cp866;
constexpr auto kReportEnglish =
    "\n"
    "Report: answer 1 to the question whether to save, then type a file name. The\n"
    "file is created (an existing one emptied) and gets both sums' records in code\n"
    "page 866, lines ended by CR LF. An empty name sends them to standard output.\n"_cp866;
constexpr auto kStatusesEnglish =
    "\n"
    "Exit statuses:\n"
    "  0        normal end\n"
    "  2        run-time error: file not found\n"
    "  3        path not found\n"
    "  4        too many open files\n"
    "  5        access denied\n"
    "  6        invalid handle (the report sent to a closed standard output)\n"
    "  100      read past the end of input\n"
    "  101      disk full\n"
    "  106      invalid number\n"
    "  109      broken pipe (the report sent to a pipe no longer read)\n"
    "  150-162  device failure\n"
    "  255      the break\n"
    "  128+N    ended by signal N; 129: the terminal has gone (not on Windows)\n"_cp866;
constexpr auto kLicenceEnglish = "Licence: MIT\n"_cp866;
constexpr auto kRefusalEnglish =
    "dopkod: the program takes no argument but --help or --version\n"_cp866;

// The texts are matched to the fields by position. All six fields have the same type, so two
// swapped names would still compile and show the wrong text.
constexpr Answers kRussian = {kAboutRussian,    kKeysRussian,    kReportRussian,
                              kStatusesRussian, kLicenceRussian, kRefusalRussian};
constexpr Answers kEnglish = {kAboutEnglish,    kKeysEnglish,    kReportEnglish,
                              kStatusesEnglish, kLicenceEnglish, kRefusalEnglish};

// The program's name and version, as the build names it.
constexpr char kNameAndVersion[] = "dopkod " DOPKOD_VERSION "\n";

// ASCII characters have the same byte values in code page 866, so the bytes are viewed as they
// are, without conversion. The text must end in a zero byte and outlive the view.
TextView AsciiText(const char* text) {
  return {reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text))};
}

// Does not return, which lets AnswerCommandLine call it without an else or a return after it.
[[noreturn]] void WriteHelp(const Answers& answers) {
  for (TextView part : {answers.about, answers.keys, answers.report, answers.statuses})
    WriteMessage(StandardStream::Output, part);
  EndBeforeConsole(0);
}

[[noreturn]] void WriteVersion(const Answers& answers) {
  WriteMessage(StandardStream::Output, AsciiText(kNameAndVersion));
  // The name and version line is the same in both languages; only this line depends on the chosen
  // set.
  WriteMessage(StandardStream::Output, answers.licence);
  EndBeforeConsole(0);
}

}  // namespace

void AnswerCommandLine(int argc, const char* const* argv) {
  // Also covers an argc of 0, so argv[1] is not read unless it exists.
  if (argc <= 1) return;
  const Answers& answers = MessagesInRussian() ? kRussian : kEnglish;
  // The argument must match exactly and stand alone: "--help --version" makes argc 3, fails both
  // tests and is refused below.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) WriteHelp(answers);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) WriteVersion(answers);
  // Goes to standard error, so a caller collecting standard output gets nothing from a refused
  // start.
  WriteMessage(StandardStream::Errors, answers.refusal);
  EndBeforeConsole(kRefused);
}

}  // namespace dialogue
