//! Links the shared library libqor_capi: from the directory in QOR_LIB_DIR when it is set, else
//! from the directories that `pkg-config --libs-only-L qor` names. A library found in none of them
//! stops the build with one sentence saying how to get it, rather than a linker error.

use std::env;
use std::path::Path;
use std::process::{exit, Command};

const LIBRARY: &str = "libqor_capi.so";

fn main() {
    println!("cargo:rerun-if-env-changed=QOR_LIB_DIR");
    println!("cargo:rerun-if-env-changed=PKG_CONFIG_PATH");
    let (dirs, looked) = match env::var("QOR_LIB_DIR") {
        Ok(dir) if !dir.is_empty() => (vec![dir.clone()], format!("QOR_LIB_DIR={}", dir)),
        _ => pkg_config_lib_dirs(),
    };
    if !dirs.iter().any(|dir| Path::new(dir).join(LIBRARY).exists()) {
        fail(&looked);
    }
    for dir in dirs {
        println!("cargo:rustc-link-search=native={}", dir);
    }
    println!("cargo:rustc-link-lib=dylib=qor_capi");
}

/// The directories pkg-config names for qor, and what was looked at, for the failure's text.
fn pkg_config_lib_dirs() -> (Vec<String>, String) {
    let output = match Command::new("pkg-config")
        .args(["--libs-only-L", "qor"])
        .output()
    {
        Ok(output) => output,
        Err(e) => fail(&format!("cannot run pkg-config: {}", e)),
    };
    if !output.status.success() {
        let why = String::from_utf8_lossy(&output.stderr);
        let why: Vec<&str> = why.split_whitespace().collect();
        fail(&format!("pkg-config: {}", why.join(" ")));
    }
    let dirs: Vec<String> = String::from_utf8_lossy(&output.stdout)
        .split_whitespace()
        .filter_map(|word| word.strip_prefix("-L"))
        .map(str::to_owned)
        .collect();
    let looked = format!("pkg-config qor names {:?}", dirs);
    (dirs, looked)
}

fn fail(looked: &str) -> ! {
    eprintln!(
        "qor: cannot find {}: run scripts/binding rust in the pellar repository and source the \
         build/prefix/env.sh it writes, or set QOR_LIB_DIR to the folder holding it ({})",
        LIBRARY, looked
    );
    exit(1)
}
