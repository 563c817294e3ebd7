// Writes a synthetic supplier price list in CP1251 of a requested size, the same bytes for the
// same size and seed on every machine: header lines, the separator line, then categories of
// about 2,000 lines made of subcategories of about 100 item lines, with the quoted fields,
// continuation lines and quantity spellings that real price lists carry.
//
//   bench_gen_price OUTPUT SIZE [--seed N] [--eol crlf|lf]
//
// SIZE is a byte count with an optional suffix K, M or G (powers of 1000). Writing stops after
// the first whole line that reaches SIZE.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_text.h"

namespace {

using bench::below;
using bench::chance;
using bench::Random;
using bench::recode;
using bench::to_cp1251;

using Words = std::vector<std::string>;

// Entries are pasted into the output verbatim, so one that holds a semicolon or a quote must
// already be written here in its quoted form. Changing the length or order of a list changes the
// output for a given seed, because pick draws by list size.
struct Vocabulary {
  Words categories = recode({
      "Мебель для офиса", "Мебель для дома", "Кухни и столовые", "Спальни", "Детская мебель",
      "Мягкая мебель", "Шкафы и стеллажи", "Столы", "Стулья и табуреты", "Кресла офисные",
      "Освещение", "Текстиль", "Посуда", "Бытовая техника", "Сантехника", "Скобяные изделия",
      "Фурнитура мебельная", "Зеркала", "Ковры и покрытия", "Декор интерьера", "Садовая мебель",
      "Хранение вещей", "Матрасы", "Товары для ванной", "Электротовары", "Инструмент", "Крепёж",
      "Лакокрасочные материалы", "Упаковка", "Канцелярия", "Товары для животных"});
  Words subcategories = recode({
      "Диваны прямые", "Диваны угловые", "Кресла-кровати", "Пуфы", "Шкафы-купе",
      "Шкафы распашные", "Стеллажи открытые", "Тумбы прикроватные", "Комоды",
      "Столы письменные", "Столы обеденные", "Столы журнальные", "Стулья деревянные",
      "Стулья металлические", "Табуреты", "Кресла руководителя", "Кресла для персонала",
      "Люстры", "Бра", "Торшеры", "Светильники точечные", "Шторы", "Покрывала", "Подушки",
      "Тарелки", "Кастрюли", "Сковороды", "Чайники электрические", "Смесители", "Раковины",
      "Ручки мебельные", "Петли", "Направляющие", "Зеркала настенные", "Ковры шерстяные",
      "Дорожки", "Вазы", "Часы настенные", "Качели садовые", "Коробки для хранения",
      "Обувницы", "Вешалки", "Банкетки"});
  Words nouns = recode({
      "Стол", "Стул", "Кресло", "Шкаф", "Тумба", "Комод", "Стеллаж", "Диван", "Пуф", "Полка",
      "Светильник", "Люстра", "Смеситель", "Зеркало", "Ковёр", "Ваза", "Кастрюля", "Сковорода",
      "Чайник", "Ручка", "Петля", "Вешалка", "Банкетка", "Табурет", "Матрас", "Подушка",
      "Штора", "Коробка", "Корзина", "Часы"});
  Words adjectives = recode({
      "офисный", "письменный", "угловой", "раскладной", "компьютерный", "журнальный",
      "прикроватный", "навесной", "напольный", "настольный", "детский", "складной",
      "кухонный", "мягкий", "металлический", "деревянный", "стеклянный", "плетёный"});
  Words finishes = recode({
      "дуб сонома", "венге", "белый глянец", "орех", "бук", "ясень шимо", "графит", "чёрный",
      "серый", "бежевый", "хром", "никель", "латунь", "кожа", "экокожа", "велюр", "рогожка",
      "сосна", "береза", "вишня"});
  Words makers = recode({
      "Фабрика Северная", "ИП Кузнецов А.В.", "Россия", "Беларусь", "Китай", "Польша",
      "Мебельград", "ЗАО Уют", "Светлый дом", "Италия", "Турция", "Казахстан"});
  Words quoted_makers = recode({
      "\"ООО \"\"Заря\"\"\"", "\"АО \"\"Мебель-Сервис\"\"\"", "\"Мебель-Сервис; г. Пенза\"",
      "\"ТД \"\"Альфа\"\"; Москва\"", "\"Фабрика; цех 2\""});
  // The repeated entry is a weight: it is drawn three times in eight.
  Words units = recode({"шт", "шт", "шт", "компл.", "м2", "упак.", "пог. м", "пара"});
  Words notes = recode({"Новинка", "Хит продаж", "Распродажа", "Снят с производства",
                        "\"Под заказ; срок 2 недели\"", "\"Цена по запросу; звоните\"",
                        "Ожидается поступление"});
  Words header = recode({
      "\"ООО \"\"Торговый дом Альфа\"\"\";;;;;;;;",
      "Прайс-лист на 01.03.2024;;;;;;;;",
      "Адрес: 440000, г. Пенза, ул. Складская, д. 7, тел. (8412) 55-12-34;;;;;;;;",
      "Цены указаны в рублях с учётом НДС;;;;;;;;",
      "Код;Наименование;Артикул;Производитель;Ед.;Остаток;Цена;Цена опт;Примечание"});
  std::string notice = to_cp1251("Внимание: остатки обновляются ежедневно;;;;;;;;");
  std::string second_line = to_cp1251("с дверцами и ящиком");
  std::string pieces = to_cp1251(" шт");
  std::string on_order = to_cp1251("под заказ");
  std::string part = to_cp1251(" (часть ");
  std::string model = to_cp1251("СП-");
  std::string vat = to_cp1251("НДС 20%");
};

// The output size so far is written plus buffer.size(), since written counts only the bytes
// already handed to fwrite.
struct Writer {
  std::FILE* file = nullptr;
  std::string buffer;
  std::uint64_t written = 0;
  std::string eol;
};

// Empties the buffer into the file and adds its size to written. A short write ends the program
// with status 1, so callers need no error check.
void flush(Writer& writer) {
  if (!writer.buffer.empty() &&
      std::fwrite(writer.buffer.data(), 1, writer.buffer.size(), writer.file) != writer.buffer.size()) {
    std::perror("bench_gen_price: write");
    std::exit(1);
  }
  writer.written += writer.buffer.size();
  writer.buffer.clear();
}

// Flushing happens only here and once at the end of main, so a flush never cuts a line in two. The
// buffer object itself stays the same, which keeps references to it held by callers valid.
void end_line(Writer& writer) {
  writer.buffer += writer.eol;
  if (writer.buffer.size() >= (1u << 20)) flush(writer);
}

// Takes exactly one draw. The list must not be empty, as below needs a positive bound.
const std::string& pick(Random& random, const Words& words) {
  return words[below(random, static_cast<std::uint32_t>(words.size()))];
}

// Width is a minimum, padded with zeros: 7 at width 3 gives 007. The default 0 adds no padding.
void append_number(std::string& out, std::uint64_t value, int width = 0) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
  out += text;
}

// Thousands grouped with a space, as spreadsheet exports write them: "1 234,50".
void append_price(std::string& out, std::uint32_t kopecks) {
  // One grouping step is enough because main's prices stay below a million rubles. For 100507
  // kopecks, rubles is 1005 and the text is "1 005,07"; without the width of 3 the zeros after the
  // space would be lost.
  std::uint32_t rubles = kopecks / 100;
  if (rubles >= 1000) {
    append_number(out, rubles / 1000);
    out += ' ';
    append_number(out, rubles % 1000, 3);
  } else {
    append_number(out, rubles);
  }
  out += ',';
  append_number(out, kopecks % 100, 2);
}

// Stock levels stay small on average, so that the total of a 1 GB list still fits in 32 bits.
void append_quantity(Random& random, const Vocabulary& words, std::string& out) {
  // A single roll picks the spelling, and the bounds below are cumulative: 48 in 100 are plain
  // numbers, the next 15 carry a unit, and so on. Moving one bound changes the share of both
  // neighbouring branches.
  std::uint32_t roll = below(random, 100);
  if (roll < 48) {
    append_number(out, below(random, 100));
  } else if (roll < 63) {
    append_number(out, 1 + below(random, 50));
    out += words.pieces;
  } else if (roll < 71) {
    out += '>';
    append_number(out, 10 * (1 + below(random, 10)));
  } else if (roll < 73) {
    // Gives 1 000 to 2 999 with a space between the thousands and three padded digits, such as "2
    // 047".
    append_number(out, 1 + below(random, 2));
    out += ' ';
    append_number(out, below(random, 1000), 3);
  } else if (roll < 83) {
    out += '0';
  } else if (roll < 90) {
    // empty
  } else if (roll < 91) {
    out += "\"2 500\"";
  } else if (roll < 95) {
    out += '<';
    append_number(out, 1 + below(random, 9));
  } else if (roll < 97) {
    out += words.on_order;
  } else {
    append_number(out, below(random, 100));
    out += '.';
    append_number(out, below(random, 10));
  }
}

// The text of a name field. `quoted_kind` 0 plain, 1 a separator inside quotes, 2 doubled
// quotes, 3 a line end inside quotes.
void append_item_name(Random& random, const Vocabulary& words, std::string& out, int quoted_kind,
                      const std::string& eol_inside) {
  // All four values are drawn before the switch, even where a kind leaves the number out, so each
  // kind consumes the same count of draws.
  const std::string& noun = pick(random, words.nouns);
  const std::string& adjective = pick(random, words.adjectives);
  const std::string& finish = pick(random, words.finishes);
  std::uint32_t number = 1 + below(random, 999);
  switch (quoted_kind) {
    case 0:
      out += noun; out += ' '; out += adjective; out += ' '; out += words.model;
      append_number(out, number); out += ' '; out += finish;
      break;
    case 1:
      out += '"'; out += noun; out += ' '; out += adjective; out += "; "; out += finish; out += '"';
      break;
    case 2:
      // Inside a quoted field a literal quote is written twice, so this model number reads back
      // with one quote on either side.
      out += '"'; out += noun; out += " \"\""; out += words.model; append_number(out, number);
      out += "\"\" "; out += finish; out += '"';
      break;
    default:
      out += '"'; out += noun; out += ' '; out += adjective; out += ' '; out += finish;
      // The line end falls between the opening and closing quotes, so one record covers two
      // physical lines.
      out += eol_inside; out += words.second_line; out += '"';
      break;
  }
}

// Fractions work, so "1.5M" gives 1500000. Text that does not start with a number gives 0, as zero
// and negative values do, and main treats 0 as a bad size.
std::uint64_t parse_size(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  std::uint64_t scale = 1;
  if (*end == 'K' || *end == 'k') scale = 1000;
  if (*end == 'M' || *end == 'm') scale = 1000 * 1000;
  if (*end == 'G' || *end == 'g') scale = 1000 * 1000 * 1000;
  if (value <= 0) return 0;
  return static_cast<std::uint64_t>(value * static_cast<double>(scale));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_gen_price OUTPUT SIZE [--seed N] [--eol crlf|lf]\n");
    return 2;
  }
  std::uint64_t target = parse_size(argv[2]);
  Random random{20240301};
  Writer writer;
  writer.eol = "\r\n";
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seed") == 0) random.state = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--eol") == 0) writer.eol = std::strcmp(argv[i + 1], "lf") == 0 ? "\n" : "\r\n";
  }
  // Checked before fopen, because opening with "wb" would already have emptied an existing file.
  if (target == 0) {
    std::fprintf(stderr, "bench_gen_price: bad size \"%s\"\n", argv[2]);
    return 2;
  }
  // Binary mode keeps the runtime from translating line ends, so the chosen eol and the byte count
  // hold on every platform.
  writer.file = std::fopen(argv[1], "wb");
  if (writer.file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // A flush comes only after a line has passed the 1 MiB mark; the extra 4096 bytes leave room for
  // that last line without reallocation.
  writer.buffer.reserve((1u << 20) + 4096);
  const Vocabulary words;

  // The header and the separator are written whatever the target, so a very small SIZE still
  // yields both.
  for (const auto& line : words.header) {
    writer.buffer += line;
    end_line(writer);
  }
  // Nine semicolons, one more than in the empty lines that may appear among the items.
  writer.buffer += ";;;;;;;;;";
  end_line(writer);

  // Grows by 1 to 3 before each item, so codes are unique and ascending with gaps.
  std::uint64_t code = 100000;
  std::uint64_t category_index = 0;
  std::uint64_t items = 0, continuation_items = 0;
  // Counts buffered bytes as well as flushed ones; with written alone the output could overshoot
  // by up to a whole buffer. It is asked only between lines, so no line is left half written.
  auto done = [&] { return writer.written + writer.buffer.size() >= target; };
  while (!done()) {
    // One category: 01..99 over and over, each time under a name not used before.
    std::string& out = writer.buffer;
    // For category_index 99 the number is 1 again and cycle is 1, so the name gets part number 2.
    // That suffix keeps a repeated number from repeating a whole name.
    std::uint64_t number = category_index % 99 + 1;
    std::uint64_t cycle = category_index / 99;
    // Category names hold no semicolon or quote, so the quotes here are optional ones that a
    // reader has to strip.
    bool quoted_category = chance(random, 5);
    if (quoted_category) out += '"';
    append_number(out, number, 2);
    out += ". ";
    out += words.categories[category_index % words.categories.size()];
    if (cycle > 0) {
      out += words.part;
      append_number(out, cycle + 1);
      out += ')';
    }
    if (quoted_category) out += '"';
    out += ";;;;;;;;";
    end_line(writer);
    ++category_index;

    // Now and then items stand before the first subcategory and count for the category alone.
    std::uint32_t loose_items = chance(random, 20) ? 1 + below(random, 5) : 0;
    // Gives 14 to 26 subcategories, 20 on average, which with about 100 items each makes the 2,000
    // lines of a category.
    std::uint32_t subcategories = 14 + below(random, 13);
    // Pass 0 writes no subcategory line and only emits the loose items, hence the inclusive upper
    // bound.
    for (std::uint32_t sub = 0; sub <= subcategories && !done(); ++sub) {
      std::uint32_t item_count = loose_items;
      if (sub > 0) {
        append_number(writer.buffer, number, 2);
        writer.buffer += '.';
        append_number(writer.buffer, sub, 2);
        writer.buffer += ' ';
        writer.buffer += pick(random, words.subcategories);
        writer.buffer += ";;;;;;;;";
        end_line(writer);
        // 60 to 140 items, 100 on average.
        item_count = 60 + below(random, 81);
      }
      for (std::uint32_t i = 0; i < item_count && !done(); ++i) {
        std::string& line = writer.buffer;
        // One chance in 100 times one in 5: about one item in 500 is preceded by a notice or an
        // empty line.
        if (chance(random, 1) && below(random, 5) == 0) {
          line += chance(random, 50) ? words.notice : std::string(";;;;;;;;");
          end_line(writer);
        }
        code += 1 + below(random, 3);
        append_number(line, code);
        line += ';';
        // About one item in 300 carries a line end inside a quoted field of column 2 or 4.
        bool continued = below(random, 300) == 0;
        bool continued_in_name = continued && below(random, 10) < 7;
        // The tests run in order, so the 3 percent applies only to names that missed the 8
        // percent. A line end in the name overrides both.
        int name_kind = continued_in_name ? 3 : chance(random, 8) ? 1 : chance(random, 3) ? 2 : 0;
        // The inner line end is a bare LF even when records end in CRLF, so it can differ from the
        // record's own ending.
        append_item_name(random, words, line, name_kind, "\n");
        line += ';';
        if (!chance(random, 10)) {
          line += words.model;
          append_number(line, below(random, 10000), 4);
        }
        line += ';';
        // The remaining three in ten continued items break in the maker field instead, quoted in
        // the same way.
        if (continued && !continued_in_name) {
          line += '"';
          line += pick(random, words.makers);
          line += '\n';
          line += words.second_line;
          line += '"';
        } else {
          line += chance(random, 6) ? pick(random, words.quoted_makers) : pick(random, words.makers);
        }
        line += ';';
        line += pick(random, words.units);
        line += ';';
        append_quantity(random, words, line);
        line += ';';
        // Prices run from 10,00 to 200 009,99 rubles, held in kopecks.
        std::uint32_t price = 1000 + below(random, 20000000);
        append_price(line, price);
        line += ';';
        // The wholesale price is a tenth lower, with the discount rounded down: 1005 kopecks gives
        // 905.
        append_price(line, price - price / 10);
        // 0 stops after eight columns, 1 and 2 add the note column, which is often empty, and 3
        // adds the tax column too, so half the items have nine.
        std::uint32_t extra = below(random, 4);  // 8, 9 or 10 columns
        if (extra >= 1) {
          line += ';';
          if (chance(random, 40)) line += pick(random, words.notes);
        }
        if (extra >= 3) {
          line += ';';
          line += words.vat;
        }
        end_line(writer);
        ++items;
        if (continued) ++continuation_items;
      }
      loose_items = 0;
    }
  }
  // Writes what is left below the flush threshold and brings written up to the final size, which
  // the summary prints.
  flush(writer);
  // The C library may still hold buffered data, so a write error such as a full disk can first
  // show up on closing.
  if (std::fclose(writer.file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  // Items are counted as records, so each continued one takes up an extra physical line that this
  // total leaves out.
  std::printf("bytes=%llu categories=%llu items=%llu continued=%llu\n",
              static_cast<unsigned long long>(writer.written), static_cast<unsigned long long>(category_index),
              static_cast<unsigned long long>(items), static_cast<unsigned long long>(continuation_items));
  return 0;
}
