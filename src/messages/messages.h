// Every text the tool shows a user, in one place: readable Russian here, CP866 bytes in
// the program. "%s" and "%d" mark where the console fills in a name or a number.
#pragma once

#include "messages/cp866.h"

namespace pricetrack::msg {

// Command line.
inline constexpr auto no_price_file = cp866("Не указан файл для обработки!");
inline constexpr auto no_list_files = cp866("Не указаны файлы для обработки!");
inline constexpr auto command_ignored = cp866(
    "Команда проигнорирована: %s.\nВсе последующие параметры не учтены и не обработаны.\n");
inline constexpr auto unknown_parameter = cp866("Неверный параметр запуска \"%s\"\n");

// Usage text and help file.
inline constexpr auto usage_heading = cp866("\n  Использование: \n\n");
inline constexpr auto usage_open = cp866("[-o ФАЙЛ|--open ФАЙЛ]");
inline constexpr auto usage_average = cp866("[-a ФАЙЛЫ|--average ФАЙЛЫ]");
inline constexpr auto usage_combine = cp866("[-c ФАЙЛЫ|--combine ФАЙЛЫ]");
inline constexpr auto usage_help = cp866("[-h|--help]");
inline constexpr auto help_file_missing = cp866("Файл справки отсутствует или повреждён");

// Opening files and file lists.
inline constexpr auto open_failed = cp866("Возникла проблема при открытии файла \"%s\"\n %s");
inline constexpr auto open_count_file_failed =
    cp866("Возникла проблема при открытии временного файла \"%s\"\n %s");
inline constexpr auto no_memory = cp866("Проблема с памятью - остановка обработки");
inline constexpr auto bad_range =
    cp866("Неверно задан диапазон в параметре \"%s\" - прекращение работы\n");
inline constexpr auto read_failed = cp866("Ошибка чтения файла \"%s\"");

// Price-list run.
inline constexpr auto processing_file = cp866("Обработка файла \"%s\"...\n");
inline constexpr auto next_file = cp866("Переход к следующему файлу...");
inline constexpr auto overwrite_prompt = cp866(
    "Данный файл уже был обработан - продолжение уничтожит все данные в нём.\n"
    "Продолжить обработку [Y/n]? ");
inline constexpr auto access_hint = cp866(
    "Проверьте права доступа к каталогу с программой и свободное место на диске с разделом, "
    "содержащим этот каталог");
inline constexpr auto no_memory_for_price = cp866("Проблема с памятью во время чтения файла прайса");
inline constexpr auto no_separator = cp866("Не могу прочитать файл - проблема с разделителями");
inline constexpr auto supported_separators =
    cp866("Поддерживаются только файлы с разделителями ',' и ';'");
inline constexpr auto write_failed = cp866("Ошибка записи временного файла");
inline constexpr auto count_file_written = cp866("Результат записан в файл: %d.tdat\n");
inline constexpr auto price_summary =
    cp866("Обработка файла завершена (\"%s\")\nВсего %d позиций\n");

// Averaging and combining.
inline constexpr auto result_written = cp866("Обработка завершена. Результат записан в файл: %s\n");

// System file.
inline constexpr auto system_file_failed = cp866("Ошибка обработки системного файла");
inline constexpr auto backup_remove_failed = cp866("Ошибка удаления временного системного файла");
inline constexpr auto system_file_update_failed = cp866("Ошибка обновления системного файла");
inline constexpr auto backup_left_over = cp866(
    "Найден файл \"files.dat.bak\": предыдущее обновление системного файла не завершено - "
    "проверьте files.dat и удалите files.dat.bak");

// Price lists in UTF-16: what the file is and which export to choose instead.
inline constexpr auto utf16_price_list =
    cp866("Не могу прочитать файл - он сохранён в кодировке UTF-16 (Юникод)");
inline constexpr auto utf16_export_hint = cp866(
    "Сохраните таблицу как \"CSV (разделители - запятые)\" или \"CSV UTF-8\" "
    "(в LibreOffice: \"Текст CSV\", кодировка Windows-1251 или UTF-8)");

// Windows names.
// Why a name that Windows keeps for a device cannot be read as an input.
inline constexpr auto device_name_reason =
    cp866("это имя устройства Windows, а не файла");

}  // namespace pricetrack::msg
