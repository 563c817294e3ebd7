// Writes K keyed value files 1.EXT ... K.EXT over a set of N names, the same bytes for the same
// arguments on every machine. Names look like the category and subcategory lines of a count
// file, in CP1251. Each file holds nearly all of the N names (a few are missing from each)
// and some names of a small extra pool, so that the merge meets names missing from some files
// and names found in few. Count files (.tdat) list the names in price-list order; average
// files (.adat) in ascending byte order, as the tool writes them.
//
//   bench_gen_data DIR K N [--ext .tdat|.adat] [--seed S] [--eol lf|crlf]
//
// Prints one line "files=K names=N distinct=D name_bytes=B bytes=T": D names occur in at
// least one file, B is the sum of their lengths, T the bytes of all files.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench_text.h"

namespace {

using bench::below;
using bench::chance;
using bench::Random;
using bench::recode;
using bench::to_cp1251;

struct Name {
  std::string text;     // CP1251
  std::string written;  // as it starts a line: quoted when it must be, and the comma
  bool extra = false;
  bool used = false;
};

std::string two_digits(std::uint64_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(value % 100));
  return text;
}

// Groups of one category and 19 subcategories. Category numbers run 01..99 over and over;
// each round gives them new names, and a subcategory name is drawn again until it is new.
std::vector<Name> make_names(std::size_t count, Random& random) {
  const auto categories = recode({
      "Мебель для офиса", "Мебель для дома", "Кухни и столовые", "Спальни", "Детская мебель",
      "Мягкая мебель", "Шкафы и стеллажи", "Столы, стулья", "Кресла офисные", "Освещение",
      "Текстиль", "Посуда", "Бытовая техника", "Сантехника", "Скобяные изделия",
      "Фурнитура мебельная", "Зеркала", "Ковры и покрытия", "Декор интерьера", "Садовая мебель"});
  const auto subcategories = recode({
      "Диваны прямые", "Диваны угловые", "Кресла-кровати", "Пуфы, банкетки", "Шкафы-купе",
      "Шкафы распашные", "Стеллажи открытые", "Тумбы прикроватные", "Комоды",
      "Столы письменные", "Столы обеденные", "Столы журнальные", "Стулья деревянные",
      "Стулья металлические", "Табуреты", "Кресла руководителя", "Кресла для персонала",
      "Люстры", "Бра", "Торшеры", "Светильники точечные", "Шторы", "Покрывала", "Подушки",
      "Тарелки", "Кастрюли", "Сковороды", "Чайники электрические", "Смесители", "Раковины",
      "Ручки мебельные", "Петли", "Направляющие", "Зеркала настенные", "Ковры шерстяные",
      "Дорожки", "Вазы", "Часы настенные", "Качели садовые", "Коробки для хранения"});
  const auto finishes = recode({
      "дуб сонома", "венге", "белый глянец", "орех", "бук", "ясень шимо", "графит", "чёрный",
      "серый", "бежевый", "хром", "никель", "латунь", "кожа", "экокожа", "велюр", "рогожка",
      "сосна", "береза", "вишня", "\"Премиум\""});
  const std::string part = to_cp1251(" (часть ");

  std::vector<Name> names;
  names.reserve(count);
  std::unordered_set<std::string> seen;
  for (std::uint64_t group = 0; names.size() < count; ++group) {
    std::string number = two_digits(group % 99 + 1);
    Name category;
    category.text = number + ". " + categories[group % categories.size()] + part +
                    std::to_string(group / 99 + 1) + ")";
    seen.insert(category.text);
    names.push_back(std::move(category));
    for (std::uint64_t sub = 1; sub <= 19 && names.size() < count; ++sub) {
      Name subcategory;
      do {
        subcategory.text = number + "." + two_digits(sub) + " " +
                           subcategories[below(random, static_cast<std::uint32_t>(subcategories.size()))] + " " +
                           finishes[below(random, static_cast<std::uint32_t>(finishes.size()))];
      } while (!seen.insert(subcategory.text).second);
      names.push_back(std::move(subcategory));
    }
  }
  return names;
}

bool needs_quotes(const std::string& name) { return name.find_first_of(",\"") != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_gen_data DIR K N [--ext .tdat|.adat] [--seed S] [--eol lf|crlf]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const long files = std::atol(argv[2]);
  const long base_count = std::atol(argv[3]);
  std::string ext = ".tdat";
  std::string eol = "\n";
  std::uint64_t seed = 4242;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--ext") == 0) ext = argv[i + 1];
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--eol") == 0) eol = std::strcmp(argv[i + 1], "crlf") == 0 ? "\r\n" : "\n";
  }
  if (files <= 0 || base_count <= 0) {
    std::fprintf(stderr, "bench_gen_data: K and N must be positive\n");
    return 2;
  }

  // One name in 21, evenly spread, belongs to the extra pool: N base names plus N/20 extras.
  Random names_random{seed};
  const std::size_t extra_count = static_cast<std::size_t>(std::max(1L, base_count / 20));
  std::vector<Name> names = make_names(static_cast<std::size_t>(base_count) + extra_count, names_random);
  const std::size_t spacing = names.size() / extra_count;
  for (std::size_t j = 0; j < extra_count; ++j) names[j * names.size() / extra_count + spacing / 2].extra = true;
  const bool sorted = ext == ".adat";
  if (sorted) {
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) { return a.text < b.text; });
  }
  {
    // A name that begins another would be filed under the longer one by the merge and make the
    // figures depend on input order; in byte order such a pair stands side by side.
    std::vector<const std::string*> order;
    for (const auto& name : names) order.push_back(&name.text);
    std::sort(order.begin(), order.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (order[i]->compare(0, order[i - 1]->size(), *order[i - 1]) == 0) {
        std::fprintf(stderr, "bench_gen_data: a name begins another: %s\n", order[i - 1]->c_str());
        return 1;
      }
    }
  }

  for (auto& name : names) name.written = needs_quotes(name.text) ? '"' + name.text + "\"," : name.text + ",";

  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  std::uint64_t total_bytes = 0;
  std::string buffer;
  for (long k = 1; k <= files; ++k) {
    Random random{seed * 1000003u + static_cast<std::uint64_t>(k)};
    buffer.clear();
    for (auto& name : names) {
      if (!chance(random, name.extra ? 20 : 97)) continue;
      name.used = true;
      std::uint32_t value = 0;
      if (!chance(random, sorted ? 5 : 10)) value = 1 + below(random, sorted ? 5000 : 20000);
      buffer += name.written;
      char digits[16];
      buffer.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
      buffer += eol;
    }
    std::string path = dir + "/" + std::to_string(k) + ext;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size() ||
        std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
    total_bytes += buffer.size();
  }

  std::uint64_t distinct = 0, name_bytes = 0;
  for (const auto& name : names) {
    if (!name.used) continue;
    ++distinct;
    name_bytes += name.text.size();
  }
  std::printf("files=%ld names=%ld distinct=%llu name_bytes=%llu bytes=%llu\n", files, base_count,
              static_cast<unsigned long long>(distinct), static_cast<unsigned long long>(name_bytes),
              static_cast<unsigned long long>(total_bytes));
  return 0;
}
