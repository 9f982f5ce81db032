//! Links the shared library libqor_capi: from the directory in QOR_LIB_DIR when it is set, else
//! from the directories that `pkg-config --libs-only-L qor` names.

use std::env;
use std::process::{exit, Command};

fn main() {
    println!("cargo:rerun-if-env-changed=QOR_LIB_DIR");
    println!("cargo:rerun-if-env-changed=PKG_CONFIG_PATH");
    match env::var("QOR_LIB_DIR") {
        Ok(dir) if !dir.is_empty() => println!("cargo:rustc-link-search=native={}", dir),
        _ => {
            for dir in pkg_config_lib_dirs() {
                println!("cargo:rustc-link-search=native={}", dir);
            }
        }
    }
    println!("cargo:rustc-link-lib=dylib=qor_capi");
}

fn pkg_config_lib_dirs() -> Vec<String> {
    let hint = "set PKG_CONFIG_PATH to the directory holding qor.pc, \
                or QOR_LIB_DIR to the one holding libqor_capi.so";
    let output = match Command::new("pkg-config")
        .args(["--libs-only-L", "qor"])
        .output()
    {
        Ok(output) => output,
        Err(e) => fail(&format!("cannot run pkg-config: {}; {}", e, hint)),
    };
    if !output.status.success() {
        let why = String::from_utf8_lossy(&output.stderr);
        fail(&format!(
            "pkg-config finds no qor ({}); {}",
            why.trim(),
            hint
        ));
    }
    String::from_utf8_lossy(&output.stdout)
        .split_whitespace()
        .filter_map(|word| word.strip_prefix("-L"))
        .map(str::to_owned)
        .collect()
}

fn fail(message: &str) -> ! {
    eprintln!("qor: {}", message);
    exit(1)
}
