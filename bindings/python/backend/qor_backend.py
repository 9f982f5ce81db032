"""The package's build backend (PEP 517), with the standard library alone.

pip installs the package from this folder through it offline, with any Python that can run the
package and has pip: no setuptools or wheel is needed, and nothing is written into the source
folder. The wheel is pure Python: every file of the package folder but compiled ones, and the
metadata that pyproject.toml's [project] table states. A key of that table this backend does not
write is an error rather than a field silently lost.
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import sys
import tarfile
import zipfile
from typing import Any

if sys.version_info < (3, 11):
    raise ImportError("qor needs Python 3.11 or later; this is %d.%d" % sys.version_info[:2])

import tomllib

_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_KNOWN = {"name", "version", "description", "readme", "requires-python", "dependencies",
          "license", "classifiers"}
# Fixed times and modes in the archives: two wheels of the same source are the same bytes.
_ZIP_TIME = (1980, 1, 1, 0, 0, 0)
_TAR_TIME = 315532800


def _project() -> dict[str, Any]:
    with open(os.path.join(_ROOT, "pyproject.toml"), "rb") as f:
        project: dict[str, Any] = tomllib.load(f)["project"]
    unknown = sorted(set(project) - _KNOWN)
    if unknown:
        raise ValueError("qor_backend: pyproject.toml's [project] has keys it cannot write: %s"
                         % ", ".join(unknown))
    return project


def _metadata(project: dict[str, Any]) -> str:
    lines = ["Metadata-Version: 2.1", "Name: %s" % project["name"],
             "Version: %s" % project["version"]]
    if "description" in project:
        lines.append("Summary: %s" % project["description"])
    if "requires-python" in project:
        lines.append("Requires-Python: %s" % project["requires-python"])
    license = project.get("license")
    if isinstance(license, dict):
        license = license.get("text")
    if license:
        lines.append("License: %s" % license)
    lines += ["Classifier: %s" % c for c in project.get("classifiers", [])]
    lines += ["Requires-Dist: %s" % d for d in project.get("dependencies", [])]
    body = ""
    if "readme" in project:
        lines.append("Description-Content-Type: text/markdown")
        with open(os.path.join(_ROOT, project["readme"]), encoding="utf-8") as f:
            body = "\n" + f.read()
    return "\n".join(lines) + "\n" + body


def _package_files(name: str) -> list[str]:
    """The package's files, as paths relative to the source folder, in a fixed order."""
    found = []
    for folder, dirs, files in os.walk(os.path.join(_ROOT, name)):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for f in sorted(files):
            if not f.endswith((".pyc", ".pyo")):
                found.append(os.path.relpath(os.path.join(folder, f), _ROOT))
    return found


def _read(path: str) -> bytes:
    with open(os.path.join(_ROOT, path), "rb") as f:
        return f.read()


def _record_line(path: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def build_wheel(wheel_directory: str, config_settings: Any = None,
                metadata_directory: Any = None) -> str:
    project = _project()
    name, version = project["name"], project["version"]
    dist_info = "%s-%s.dist-info" % (name, version)
    contents = [(p.replace(os.sep, "/"), _read(p)) for p in _package_files(name)]
    contents.append(("%s/METADATA" % dist_info, _metadata(project).encode()))
    contents.append(("%s/WHEEL" % dist_info, b"Wheel-Version: 1.0\nGenerator: qor_backend\n"
                     b"Root-Is-Purelib: true\nTag: py3-none-any\n"))
    record = "".join(_record_line(p, d) + "\n" for p, d in contents)
    contents.append(("%s/RECORD" % dist_info, (record + "%s/RECORD,,\n" % dist_info).encode()))
    filename = "%s-%s-py3-none-any.whl" % (name, version)
    with zipfile.ZipFile(os.path.join(wheel_directory, filename), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for path, data in contents:
            info = zipfile.ZipInfo(path, _ZIP_TIME)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return filename


def build_sdist(sdist_directory: str, config_settings: Any = None) -> str:
    project = _project()
    name, version = project["name"], project["version"]
    top = "%s-%s" % (name, version)
    paths = ["pyproject.toml", os.path.join("backend", "qor_backend.py")]
    if "readme" in project:
        paths.append(project["readme"])
    paths += _package_files(name)
    contents = [(p.replace(os.sep, "/"), _read(p)) for p in paths]
    contents.append(("PKG-INFO", _metadata(project).encode()))
    filename = top + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, filename), "w:gz") as sdist:
        for path, data in contents:
            info = tarfile.TarInfo("%s/%s" % (top, path))
            info.size, info.mtime, info.mode = len(data), _TAR_TIME, 0o644
            sdist.addfile(info, io.BytesIO(data))
    return filename
