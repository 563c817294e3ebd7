// Every text the tool shows a user, in one place: readable Russian here, CP866 bytes in
// the program. "%s" and "%d" mark where the console fills in a name or a number.
#pragma once

#include <string_view>

#include "messages/cp866.h"

namespace pricetrack::msg {

// Command line.
inline constexpr auto no_price_file = cp866("Не указан файл для обработки!");
// Printed with put_line, so it has no newline of its own; the texts the driver gives to print end
// in one. Keep the two kinds apart when changing a call.
inline constexpr auto no_list_files = cp866("Не указаны файлы для обработки!");
// Takes the command word that ended the file list. The files before that word are still processed,
// so this is a notice and not an error.
inline constexpr auto command_ignored = cp866(
    "Команда проигнорирована: %s.\nВсе последующие параметры не учтены и не обработаны.\n");
// The quotes make an empty parameter visible: "" matches no command and ends up here.
inline constexpr auto unknown_parameter = cp866("Неверный параметр запуска \"%s\"\n");

// Usage text and help file.
inline constexpr auto usage_heading = cp866("\n  Использование: \n\n");
// The words in these usage pieces repeat what run_command_line compares with, so a renamed option
// has to change in both places. The singular ФАЙЛ is meant literally: further words are reported
// and not counted.
inline constexpr auto usage_open = cp866("[-o ФАЙЛ|--open ФАЙЛ]");
// The plural stands for a file list, which runs to the end of the line or to the next command
// word.
inline constexpr auto usage_average = cp866("[-a ФАЙЛЫ|--average ФАЙЛЫ]");
inline constexpr auto usage_combine = cp866("[-c ФАЙЛЫ|--combine ФАЙЛЫ]");
// The two spellings differ in effect: the long one asks print_help to append the help file, the
// short one to leave it out.
inline constexpr auto usage_help = cp866("[-h|--help]");
// The inner brackets mark the number as optional; without it create_report receives an empty word
// and takes the newest table.
inline constexpr auto usage_report = cp866("[-r [N]|--report [N]]");
// There is no short form, and the driver accepts just this exact word.
inline constexpr auto usage_check = cp866("[--check ФАЙЛ]");
inline constexpr auto help_file_missing = cp866("Файл справки отсутствует или повреждён");

// Opening files and file lists.
inline constexpr auto open_failed = cp866("Возникла проблема при открытии файла \"%s\"\n %s");
// Takes the same two values in the same order as open_failed, the file name and then a text on the
// next line.
inline constexpr auto open_count_file_failed =
    cp866("Возникла проблема при открытии временного файла \"%s\"\n %s");
inline constexpr auto no_memory = cp866("Проблема с памятью - остановка обработки");
// Takes the whole parameter as given, not the part of it that holds the range.
inline constexpr auto bad_range =
    cp866("Неверно задан диапазон в параметре \"%s\" - прекращение работы\n");
inline constexpr auto read_failed = cp866("Ошибка чтения файла \"%s\"");

// Price-list run.
inline constexpr auto processing_file = cp866("Обработка файла \"%s\"...\n");
// Three full stops are used because the single ellipsis character U+2026 has no CP866 byte and
// would stop the build.
inline constexpr auto next_file = cp866("Переход к следующему файлу...");
// Ends without a newline, so the answer is typed on the same line. The capital Y announces yes as
// the default, which the code that reads the answer has to match.
inline constexpr auto overwrite_prompt = cp866(
    "Данный файл уже был обработан - продолжение уничтожит все данные в нём.\n"
    "Продолжить обработку [Y/n]? ");
// The line before the overwrite question that names the file it would replace.
inline constexpr auto file_exists = cp866("Файл %s уже существует.\n");
// The same with where the file came from, as the run log knows it: "(price.csv, 02.11.2026)".
inline constexpr auto file_exists_with_origin = cp866("Файл %s уже существует %s.\n");
// Differs from no_memory by naming the stage, the reading of the price list.
inline constexpr auto no_memory_for_price = cp866("Проблема с памятью во время чтения файла прайса");
inline constexpr auto no_separator = cp866("Не могу прочитать файл - проблема с разделителями");
inline constexpr auto supported_separators =
    cp866("Поддерживаются только файлы с разделителями ',' и ';'");
inline constexpr auto write_failed = cp866("Ошибка записи временного файла");
// The extension is part of the text, so the caller passes the bare number: 7 prints 7.tdat. In
// contrast, result_written takes a whole file name, since a result may be .adat or .csv.
inline constexpr auto count_file_written = cp866("Результат записан в файл: %d.tdat\n");
// Takes the name first and the number of positions second.
inline constexpr auto price_summary =
    cp866("Обработка файла завершена (\"%s\")\nВсего %d позиций\n");

// Averaging and combining.
inline constexpr auto result_written = cp866("Обработка завершена. Результат записан в файл: %s\n");

// System file.
inline constexpr auto system_file_failed = cp866("Ошибка обработки системного файла");
inline constexpr auto backup_remove_failed = cp866("Ошибка удаления временного системного файла");
inline constexpr auto system_file_update_failed = cp866("Ошибка обновления системного файла");
// Leaves the repair to the user, who is told to check files.dat and delete the copy by hand. The
// two texts below report repairs already made.
inline constexpr auto backup_left_over = cp866(
    "Найден файл \"files.dat.bak\": предыдущее обновление системного файла не завершено - "
    "проверьте files.dat и удалите files.dat.bak");
// An update cut short by a crash or a kill, finished by the next run.
inline constexpr auto backup_removed = cp866(
    "Найден файл \"files.dat.bak\" от прерванного обновления: files.dat полон, копия удалена\n");
// The opposite outcome to backup_removed: here the copy was the good one and files.dat was rebuilt
// from it.
inline constexpr auto backup_restored = cp866(
    "Найден файл \"files.dat.bak\" от прерванного обновления: files.dat восстановлен из него\n");

// The system file's lock and its protection from writing.
inline constexpr auto lock_failed = cp866("Не удаётся открыть или заблокировать файл \"%s\"");
// A notice that the run is waiting, not a failure; another run in the same folder holds the file.
inline constexpr auto waiting_for_lock = cp866(
    "Системный файл \"files.dat\" занят другим запуском программы в этом каталоге - ожидание...\n");
// Adjacent literals are joined with nothing between them, so the space before the first closing
// quote is what separates two words of the sentence. The same holds for the other split texts.
inline constexpr auto system_file_read_only = cp866(
    "Системный файл \"files.dat\" доступен только для чтения - обработка остановлена. Снимите с "
    "него защиту от записи, чтобы программа могла записать номер запуска");

// Price lists in UTF-16: what the file is and which export to choose instead.
inline constexpr auto utf16_price_list =
    cp866("Не могу прочитать файл - он сохранён в кодировке UTF-16 (Юникод)");
// The exports named here give UTF-8 or Windows-1251, the two sets list_text.h can read.
inline constexpr auto utf16_export_hint = cp866(
    "Сохраните таблицу как \"CSV (разделители - запятые)\" или \"CSV UTF-8\" "
    "(в LibreOffice: \"Текст CSV\", кодировка Windows-1251 или UTF-8)");

// Windows names.
// Why a name that Windows keeps for a device cannot be read as an input.
inline constexpr auto device_name_reason =
    cp866("это имя устройства Windows, а не файла");

// Warnings of -o about a result that looks wrong, the empty output of -a and -c, and --check.
inline constexpr auto warn_no_categories =
    cp866("Предупреждение: не найдено ни одной строки категории вида \"01. Название\"\n");
// Totals of 0 are a valid result in form, so the text says outright that no item line was counted.
inline constexpr auto warn_no_items =
    cp866("Предупреждение: не учтено ни одной строки товара - все итоги равны 0\n");
// One text for both conditions at once, in place of the two warnings above.
inline constexpr auto warn_no_categories_no_items = cp866(
    "Предупреждение: не найдено ни одной строки категории вида \"01. Название\" и не учтено ни "
    "одной строки товара\n");
// Takes the separator first, then the number of the line it came from.
inline constexpr auto warn_odd_separator = cp866(
    "Предупреждение: разделитель столбцов - '%s' из строки %d, а не ',', ';' или табуляция\n");
// Four values in this order: the separator's line, the count of category-like lines before it, the
// line of the first one, and its text.
inline constexpr auto warn_sections_before_separator = cp866(
    "Предупреждение: строки до строки разделителя %d пропущены, среди них похожих на категории: %d, "
    "первая - строка %d: \"%s\"\n");
// Four values: how many, the first one's line, its text as written, and the number counted. With
// all digits run together, "1,5" is counted as 15.
inline constexpr auto warn_split_quantity = cp866(
    "Предупреждение: количество с дробной частью или вторым числом, все цифры которого слиты в одно "
    "число: %d, первое - строка %d: \"%s\" учтено как %d\n");
// Takes the count, the first line's number and its text. A quote or separator at the end of a name
// suggests that the row was split in the wrong place.
inline constexpr auto warn_broken_name = cp866(
    "Предупреждение: имя категории или подкатегории оканчивается кавычкой или разделителем: %d, "
    "первое - строка %d: \"%s\"\n");
// The name is quoted so that the printed command can be pasted even when the name contains spaces.
inline constexpr auto check_hint = cp866("Подробности: pricetrack --check \"%s\"\n");
// The output file exists but is empty of names, so the text points at the inputs as the cause.
inline constexpr auto warn_no_names =
    cp866("Предупреждение: в файле %s нет ни одного имени - во входных файлах нет ни одной строки\n");

inline constexpr auto check_heading = cp866("Проверка файла \"%s\"...\n");
inline constexpr auto check_separator = cp866("Разделитель столбцов: '%s', строка %d: %s\n");
// A tab would be invisible between quotes, so it has a text of its own. This one takes two values,
// the line number and the row, where check_separator takes three.
inline constexpr auto check_separator_tab = cp866("Разделитель столбцов: табуляция, строка %d: %s\n");
// Eight numbers, in the order of the lines. Items with a quantity are a part of the items before
// them, so the numbers must not be added up as a total of lines. The last one is a sum of
// quantities, not of lines.
inline constexpr auto check_line_counts = cp866(
    "Строк до строки разделителя (пропущены): %d\n"
    "Строк категорий: %d\n"
    "Строк подкатегорий: %d\n"
    "Строк товаров: %d, из них с количеством в шестом столбце: %d\n"
    "Строк продолжения (поле в кавычках с переносом строки): %d\n"
    "Прочих строк (пропущены): %d\n"
    "Сумма количеств всех товаров: %d\n");
inline constexpr auto check_count_file_heading = cp866("Строки файла результата: %d\n");
// The alternative to the heading below: a price list without warnings gets this line so that
// silence is not mistaken for a check that did not finish.
inline constexpr auto check_no_warnings = cp866("Предупреждений нет\n");
inline constexpr auto check_warnings_heading = cp866("Предупреждения:\n");
// Spells out the accepted form, since a near miss such as "1. Название" has one digit and is not a
// category line.
inline constexpr auto check_no_categories = cp866(
    "Не найдено ни одной строки категории: она начинается с двух цифр, точки и пробела "
    "(\"01. Название\"), подкатегория - с \"01.01 Название\", в первом столбце\n");
// Names both columns an item line depends on: a numeric code in the first and the quantity in the
// sixth.
inline constexpr auto check_no_items = cp866(
    "Не учтено ни одной строки товара: в первом столбце - числовой код, в шестом - количество; "
    "все итоги равны 0\n");
inline constexpr auto check_skipped_lines = cp866("Пропущенные строки, в которых есть текст: %d\n");
// Explains how an odd separator comes about: the first line that begins with four equal
// punctuation marks decides, so a ruler line "----" would make it '-'.
inline constexpr auto check_odd_separator = cp866(
    "Разделитель столбцов '%s' - не ',', ';' и не табуляция: разделителем стал первый знак первой "
    "строки, которая начинается с четырёх одинаковых знаков препинания\n");
// Takes a single number. The rest tells where the separator line belongs, because lines above it
// are skipped even when they look like categories.
inline constexpr auto check_sections_before_separator = cp866(
    "Строки до строки разделителя пропускаются, среди них похожих на категории: %d; строка "
    "разделителя (\";;;;\" или \",,,,\") должна стоять между шапкой и первой категорией\n");
// Takes just the total, where warn_split_quantity also carries the first place.
inline constexpr auto check_split_quantity = cp866(
    "Количество с дробной частью или вторым числом: все цифры поля слиты в одно число: %d\n");
// Gives the two usual causes, a quoted field broken by a line break or columns divided by another
// sign.
inline constexpr auto check_broken_name = cp866(
    "Имя категории или подкатегории оканчивается кавычкой или разделителем (поле в кавычках разорвано "
    "переносом строки, или столбцы разделены другим знаком): %d\n");
// The two leading spaces indent a place under the finding it belongs to; the next three texts keep
// the same indent.
inline constexpr auto check_place = cp866("  строка %d: %s\n");
// Four values: line, field text, counted number, and a further text after the colon.
inline constexpr auto check_place_quantity = cp866("  строка %d: \"%s\" учтено как %d: %s\n");
inline constexpr auto check_place_name = cp866("  строка %d: \"%s\"\n");
// Takes the number of places left out, not the number found.
inline constexpr auto check_more_places = cp866("  и ещё %d\n");

// Workbooks (.xlsx, .ods) read as price lists: the sheet read, the names' charset, and what
// makes a workbook unreadable, each with what to do.
inline constexpr auto workbook_sheet_read = cp866("Лист \"%s\" (%d из %d)\n");
// Takes three values, and the workbook's name is both the first and the third: for price.xlsx the
// example at the end reads "price.xlsx#1".
inline constexpr auto workbook_no_such_sheet = cp866(
    "В книге \"%s\" нет листа \"%s\": укажите имя листа или его номер, например \"%s#1\"\n");
inline constexpr auto workbook_encrypted = cp866(
    "Книга \"%s\" защищена паролем (зашифрована) и не читается: откройте её, снимите пароль "
    "(Файл - Сведения - Защитить книгу) и сохраните книгу заново\n");
// The remedy is the .xlsx format, since saving again in the same format would change nothing.
inline constexpr auto workbook_xlsb = cp866(
    "Книга \"%s\" сохранена в двоичном формате .xlsb, который программа не читает: сохраните её "
    "как \"Книга Excel (.xlsx)\"\n");
// For damage to the file as a whole; when one part inside can be named, workbook_broken_part takes
// its name as a second value.
inline constexpr auto workbook_broken = cp866(
    "Файл \"%s\" повреждён или записан не до конца и не читается как книга .xlsx или .ods: "
    "откройте его в табличной программе и сохраните заново\n");
inline constexpr auto workbook_broken_part = cp866(
    "Книга \"%s\" повреждена: её часть %s не читается. Откройте книгу в табличной программе и "
    "сохраните заново\n");
// The archive itself is readable here, so the advice is to choose another file and not to save it
// again.
inline constexpr auto workbook_not_a_workbook = cp866(
    "Файл \"%s\" - архив ZIP, но не книга .xlsx или .ods: укажите файл прайса\n");
// The limit of 2 GiB is written into the text, so it has to be changed together with the limit the
// reader applies.
inline constexpr auto workbook_too_large = cp866(
    "Книга \"%s\" распаковывается больше чем в 2 ГиБ - обработка остановлена: так велик не "
    "бывает ни один прайс (это похоже на \"zip-бомбу\")\n");
// The sheet comes first and the workbook second, the reverse of workbook_no_such_sheet. The
// limits, 2^14 columns and 2^20 rows, are those of an .xlsx sheet and are fixed in the text.
inline constexpr auto workbook_too_many_cells = cp866(
    "Лист \"%s\" книги \"%s\" больше допустимого (не более 16384 столбцов и 1048576 строк): "
    "удалите лишние строки и столбцы и сохраните книгу заново\n");
inline constexpr auto workbook_declarations = cp866(
    "Книга \"%s\" содержит объявления DOCTYPE или ENTITY, каких табличные программы не пишут, "
    "и не читается: откройте её в табличной программе и сохраните заново\n");
// The depth limit is filled in as a number, so this text stays right when the limit changes.
inline constexpr auto workbook_too_deep = cp866(
    "Книга \"%s\": вложенность XML глубже %d уровней, каких табличные программы не пишут, - "
    "книга не читается: откройте её в табличной программе и сохраните заново\n");
inline constexpr auto workbook_read_failed = cp866("Ошибка чтения книги \"%s\"");
// Takes the cell, the sheet and the names' charset. No result file is written in this case, and
// the advice names the variable that switches the names to UTF-8.
inline constexpr auto workbook_unmappable = cp866(
    "Ячейка %s листа \"%s\" содержит знак, которого нет в кодировке имён %s, - файл результата не "
    "записан. Если имена этого поставщика хранятся в UTF-8, задайте PRICETRACK_NAMES=UTF-8\n");
// The two accepted values are listed in the text, so a new charset must be added here too.
inline constexpr auto workbook_bad_names_variable = cp866(
    "Неверное значение PRICETRACK_NAMES=\"%s\": допустимы UTF-8 и CP1251\n");
// A hidden column still counts: with C hidden, the sixth visible column is G, while the quantity
// is taken from F.
inline constexpr auto warn_hidden_column = cp866(
    "Предупреждение: на листе скрыт столбец %s - шестой столбец, из которого берётся количество, "
    "не тот, что виден в таблице\n");
inline constexpr auto check_workbook_sheet = cp866("Лист %d \"%s\": строк категорий %d, строк товаров %d\n");
// Takes the same four values as check_workbook_sheet, so a caller can choose between the two texts
// without changing the arguments.
inline constexpr auto check_workbook_hidden_sheet =
    cp866("Лист %d \"%s\": строк категорий %d, строк товаров %d (скрыт)\n");
inline constexpr auto check_sheet_unreadable = cp866("Лист %d \"%s\": не читается\n");
// The names' charset can have three origins, and each has its own text: the variable, an existing
// file, or the default. The middle one takes the file name as a second value.
inline constexpr auto check_names_from_variable = cp866("Кодировка имён: %s (задана в PRICETRACK_NAMES)\n");
inline constexpr auto check_names_from_file = cp866("Кодировка имён: %s (как в файле %s)\n");
inline constexpr auto check_names_by_default = cp866(
    "Кодировка имён: %s (по умолчанию: в каталоге нет файла результата с русскими именами)\n");

// Excel 97-2003 workbooks (.xls): what makes one unreadable, with what to do.
inline constexpr auto xls_damaged = cp866(
    "Книга \"%s\" (.xls) повреждена или записана не до конца и не читается: откройте её в "
    "табличной программе и сохраните заново\n");
// Old but intact, unlike xls_damaged, so the advice is to save in a newer format.
inline constexpr auto xls_too_old = cp866(
    "Книга \"%s\" сохранена в формате Excel 2.1-4.0, который программа не читает: откройте её в "
    "табличной программе и сохраните как \"Книга Excel (.xlsx)\"\n");
// The container is a sound Office document without sheets, so saving it again would not help.
inline constexpr auto xls_no_workbook = cp866(
    "Файл \"%s\" - составной документ Microsoft Office, но не книга Excel (в нём нет листов): "
    "укажите файл прайса\n");

// Warnings of -o and --check about quantities a person reads otherwise than the count: a
// header row that names another column, a minus sign, words; and -a/-c inputs in two sets.
inline constexpr auto warn_quantity_column = cp866(
    "Предупреждение: шапка таблицы, строка %d: столбец 6 - \"%s\", количество похоже на столбец %d "
    "\"%s\"\n");
// Used for a heading that looks like a price or sum; there is no better column to suggest, so it
// takes one value fewer pair than warn_quantity_column.
inline constexpr auto warn_price_column = cp866(
    "Предупреждение: шапка таблицы, строка %d: столбец 6 - \"%s\" - цена или сумма, а не количество\n");
// The sign is dropped, so "-3" is counted as 3 and raises the total where a reader would expect it
// to fall.
inline constexpr auto warn_negative_quantity = cp866(
    "Предупреждение: количество со знаком минус учтено без знака: %d, первое - строка %d: \"%s\" "
    "учтено как %d\n");
// Has no place for the counted number, because a quantity without digits is counted as 0.
inline constexpr auto warn_word_quantity = cp866(
    "Предупреждение: количество словами, без цифр, учтено как 0: %d, первое - строка %d: \"%s\"\n");
// Column 6 is fixed in the text. The values are its heading, then the number and the heading of
// the column that looks like the quantity.
inline constexpr auto check_quantity_column = cp866(
    "Количество берётся из столбца 6, а шапка таблицы называет его \"%s\"; количество похоже на "
    "столбец %d \"%s\"\n");
inline constexpr auto check_price_column = cp866(
    "Количество берётся из столбца 6, а шапка таблицы называет его \"%s\" - это цена или сумма\n");
inline constexpr auto check_negative_quantity = cp866(
    "Количество со знаком минус: учтено без знака, как положительное число: %d\n");
inline constexpr auto check_word_quantity = cp866(
    "Количество словами, без цифр (\"много\", \"есть\"): учтено как 0: %d\n");
// The order matters: the UTF-8 file comes first, the other one second. The question mark is there
// because text that is not valid UTF-8 is merely assumed to be Windows-1251.
inline constexpr auto warn_mixed_charsets = cp866(
    "Предупреждение: входные файлы в разных кодировках - имена в \"%s\" в UTF-8, в \"%s\" - нет "
    "(Windows-1251?): строки с одним и тем же именем разойдутся\n");

// Console: the character set of the messages, and standard output that cannot be written.
inline constexpr auto unknown_charset = cp866(
    "Неизвестная кодировка в PRICETRACK_CHARSET: \"%s\" - сообщения выводятся как обычно\n");
inline constexpr auto standard_output_failed = cp866("Ошибка вывода сообщений на стандартный вывод");

// Trend report (--report): the console's lines, then the page's texts, which stay UTF-8 as
// the page declares.
inline constexpr auto report_written = cp866("Отчёт записан в файл: %s\n");
// Takes the word as typed, so the user sees what was not understood as a number.
inline constexpr auto report_bad_number = cp866(
    "Неверный номер таблицы результатов \"%s\": укажите число, например --report 3\n");
inline constexpr auto report_no_table_yet =
    cp866("Таблиц результатов ещё нет: сначала соберите таблицу командой -c");
inline constexpr auto report_replace_failed = cp866("Не удалось заменить файл \"%s\"");

namespace page {
// These page texts are plain UTF-8 and never pass through cp866, so they may use dashes and
// ellipses that CP866 lacks. The trailing space is needed because the table's name follows
// directly.
inline constexpr std::string_view title = "Динамика остатков по таблице ";
inline constexpr std::string_view rows_count = "Строк: ";
// Joins on to rows_count and its number, as in "Строк: 12, периодов: 3"; the comma and spaces
// belong to the pieces.
inline constexpr std::string_view periods_count = ", периодов: ";
// States the rule for zeros that the charts and changes must follow: for periods 0, 5, 8 the line
// starts at the second period and the change is taken from 5 to 8.
inline constexpr std::string_view explanation =
    "Период — столбец таблицы, в том порядке, в каком были названы файлы при её сборке; он "
    "подписан датами прайс-листов, из которых собран (их помнит журнал files.log), а без них — "
    "именем файла средних или номером. "
    "Ноль значит, что в этом периоде строки нет: на графиках это разрыв линии, а изменение "
    "считается от первого до последнего периода, в котором строка есть.";
inline constexpr std::string_view empty_table = "Таблица пуста: в ней нет ни одной строки.";
inline constexpr std::string_view fell_most = "Сильнее всего упали";
inline constexpr std::string_view rose_most = "Сильнее всего выросли";
// An empty list gets a sentence of its own, so that a missing section is not taken for an error;
// the other "no" texts here do the same.
inline constexpr std::string_view no_falls = "Ни одна строка не упала.";
inline constexpr std::string_view no_rises = "Ни одна строка не выросла.";
inline constexpr std::string_view vanished = "Исчезли";
inline constexpr std::string_view appeared = "Появились";
inline constexpr std::string_view renamed = "Переименованы";
inline constexpr std::string_view no_vanished = "Ни одна строка не исчезла.";
inline constexpr std::string_view no_appeared = "Новых строк нет.";
inline constexpr std::string_view more_rows = "…и ещё ";
// Closes the sentence begun by more_rows, with the number of rows left out between them.
inline constexpr std::string_view more_rows_end = " — в таблице ниже";
inline constexpr std::string_view period_from = " с ";
// Follows other text on the same line, hence the leading comma; the period is put after the
// trailing space.
inline constexpr std::string_view none_since = ", нет с ";
inline constexpr std::string_view renamed_from = "прежнее название: ";
inline constexpr std::string_view renamed_to = "новое название: ";
inline constexpr std::string_view own_scale = "Подкатегории в своём масштабе";
// A change needs a first and a last period, so a table with one column has none to show.
inline constexpr std::string_view too_few_periods =
    "Изменения видны, когда в таблице хотя бы два периода.";
inline constexpr std::string_view charts = "Категории";
inline constexpr std::string_view no_charts = "В таблице нет строк категорий и подкатегорий.";
inline constexpr std::string_view no_figures = "нет данных";
inline constexpr std::string_view period_axis = "Период";
inline constexpr std::string_view value_axis = "Остаток";
inline constexpr std::string_view all_rows = "Все строки";
inline constexpr std::string_view name_column = "Название";
inline constexpr std::string_view trend_column = "Динамика";
inline constexpr std::string_view change_column = "Изменение";
inline constexpr std::string_view percent_column = "%";
// The trailing space separates the word from the category's number.
inline constexpr std::string_view category_number = "Категория ";
}  // namespace page

// The first week: what to do next, in the user's own folder. The output files and files.dat
// live in the working folder, so the hint names that one by its path.
inline constexpr auto working_folder_hint = cp866(
    "Проверьте права доступа к текущему каталогу \"%s\" и свободное место на диске с разделом, "
    "содержащим этот каталог");
inline constexpr auto file_in_use =
    cp866("Файл открыт в другой программе - закройте его и запустите обработку снова");
// Begins in lower case and has no newline, so it reads as the rest of a longer message.
inline constexpr auto no_matching_files = cp866("нет ни одного файла, подходящего под этот шаблон");
inline constexpr auto near_names = cp866("Возможно, имелся в виду файл: %s\n");
// Takes one string: report_ignored_words joins the words with single spaces before printing.
inline constexpr auto ignored_words = cp866("Обрабатывается только один файл, не учтено: %s\n");
// Takes the pattern, the number of matches and the file taken. The number stands after a colon, so
// the Russian noun needs no ending to agree with it.
inline constexpr auto pattern_first_taken =
    cp866("Под шаблон \"%s\" подходят файлы: %d, обрабатывается первый: %s\n");

// The run log files.log, the periods told by their dates, and the table as a workbook N.xlsx
// (its texts UTF-8, as the workbook holds them).
inline constexpr auto run_log_failed = cp866("Предупреждение: запуск не записан в журнал \"%s\"");
inline constexpr auto workbook_written = cp866("Таблица записана в файл: %s\n");

namespace periods {
inline constexpr std::string_view change_from = "с ";
// Joined as "с X по Y", so the spaces around the word are part of it and change_from ends in one.
inline constexpr std::string_view change_to = " по ";
}  // namespace periods

namespace workbook {
// Sheet names in a workbook must differ from each other, stay within 31 characters and avoid signs
// such as / and ?, which limits how this and the next text can be reworded.
inline constexpr std::string_view values_sheet = "Остатки";
inline constexpr std::string_view periods_sheet = "Периоды";
inline constexpr std::string_view period_column = "Период";
// This and the next three headings follow the way back from a result to its sources: average file,
// count file, price list and the list's date.
inline constexpr std::string_view average_file_column = "Файл средних";
inline constexpr std::string_view count_file_column = "Файл подсчёта";
inline constexpr std::string_view price_list_column = "Прайс-лист";
inline constexpr std::string_view list_date_column = "Дата прайс-листа";
}  // namespace workbook

}  // namespace pricetrack::msg
