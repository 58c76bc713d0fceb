#include "export/field_series.hpp"

#include <cstdio>
#include <functional>

#include "core/errors.hpp"
#include "export/csv_file.hpp"
#include "export/vti_file.hpp"

namespace flowsim {

std::string field_file_stem(int number) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "FIELDS_%04d", number);
  return stem;
}

std::string FieldSeries::collection_name() const {
  return run_ == 1 ? "FIELDS.pvd" : "FIELDS_RUN" + std::to_string(run_) + ".pvd";
}

void FieldSeries::begin_run() {
  // The first run keeps FIELDS.pvd; each later one takes the next name.
  if (last_)
    ++run_;
  entries_.clear();
  last_.reset();
}

std::vector<std::string> FieldSeries::write(const SimulationState& s, Real time) {
  std::vector<std::string> failed;
  auto attempt = [&](const std::string& name, const std::function<void()>& write_file) {
    try {
      write_file();
      return true;
    } catch (const SystemError& error) {
      failed.push_back(std::string(error.message()) + ": " + name + " not written");
      return false;
    }
  };
  const std::string stem = field_file_stem(++number_);
  const std::filesystem::path& folder = settings_.folder;
  const std::string vti = stem + ".vti";
  if (attempt(vti, [&] { write_vti(s, time, folder, vti); })) {
    entries_.push_back({time, vti});
    const std::string pvd = collection_name();
    attempt(pvd, [&] { write_pvd(entries_, folder, pvd); });
  }
  const std::string csv = stem + ".csv";
  attempt(csv, [&] { write_csv(s, folder, csv); });
  last_ = {s.TIME, s.CYCLE};
  return failed;
}

bool FieldSeries::written_at(const SimulationState& s) const {
  return last_ && last_->first == s.TIME && last_->second == s.CYCLE;
}

}  // namespace flowsim
